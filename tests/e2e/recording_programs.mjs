// Stand-ins for the programs of the user's desktop (terminals, openers,
// editors, interpreters, docker): small shell scripts in a folder of their
// own, put first on the service's PATH, that write down how they were started.
//
// Each start leaves one record file: $0, NUL, the working folder (pwd -P),
// NUL, then each argument followed by NUL. A stand-in named
// "x-terminal-emulator" also does what a terminal does with "-e COMMAND": it
// runs COMMAND through /bin/sh with no input (so a closing interactive shell
// ends at once), and its record is complete only once the command has ended.
// The "docker" stand-in answers the two probes: "--version" succeeds, and
// "info" fails while the engine is marked as down.
import { chmodSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const PARTIAL = '.part';

function recorderText(records, extra = '') {
  return `#!/bin/sh
# Stand-in for a desktop program: writes down how it was started.
record='${records}/'"\${0##*/}.$$"
{ printf '%s\\0' "$0"; pwd -P; printf '\\0'; for a in "$@"; do printf '%s\\0' "$a"; done; } > "$record${PARTIAL}"
if [ "\${0##*/}" = x-terminal-emulator ] && [ "$1" = -e ]; then
  /bin/sh -c "$2" < /dev/null > /dev/null 2>&1
fi
/bin/mv "$record${PARTIAL}" "$record"
${extra}`;
}

function parseRecord(folder, file) {
  const fields = readFileSync(join(folder, file), 'utf8').split('\0');
  fields.pop();   // after the last NUL
  return {
    program: file.slice(0, file.lastIndexOf('.')),
    invokedAs: fields[0],
    workingDir: (fields[1] || '').replace(/\n$/, ''),
    args: fields.slice(2),
  };
}

// `root`: a folder for the stand-ins; `names`: the programs to stand in for.
export function recordingPrograms(root, names) {
  const bin = join(root, 'bin');
  const records = join(root, 'records');
  const engineDown = join(root, 'engine-down');
  mkdirSync(bin, { recursive: true });
  mkdirSync(records, { recursive: true });
  const textOf = (name) => (name === 'docker'
    ? recorderText(records, `case "$1" in
  --version) echo "Docker version 0.0.0-stand-in"; exit 0 ;;
  info) [ -e '${engineDown}' ] && exit 1; exit 0 ;;
esac
`)
    : recorderText(records));
  const install = (name, folder = bin) => {
    writeFileSync(join(folder, name), textOf(name));
    chmodSync(join(folder, name), 0o755);
  };
  for (const name of names) install(name);

  const complete = () => readdirSync(records).filter((file) => !file.endsWith(PARTIAL)).map((file) => parseRecord(records, file));
  return {
    bin,
    // Every complete start of `program` so far.
    starts: (program) => complete().filter((start) => start.program === program),
    clear: () => { for (const file of readdirSync(records)) rmSync(join(records, file)); },
    // Waits (up to 15 s) for `count` complete starts of `program` that `match`.
    async waitFor(program, { count = 1, match = () => true } = {}) {
      for (let i = 0; i < 150; i++) {
        const found = complete().filter((start) => start.program === program && match(start));
        if (found.length >= count) return found;
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      throw new Error(`no start of ${program} was recorded`);
    },
    // Puts a recording stand-in named `name` into `folder` (such as the program folder).
    installInto: (folder, name) => install(name, folder),
    remove: (name) => rmSync(join(bin, name), { force: true }),
    restore: (name) => install(name),
    setEngineDown: (down) => (down ? writeFileSync(engineDown, '') : rmSync(engineDown, { force: true })),
    engineIsDown: () => existsSync(engineDown),
  };
}

// The PATH for a service that must find the stand-ins and no real program of
// the same name (this machine may hold a real docker in /usr/local/bin).
export function pathWith(bin) {
  return `${bin}:/usr/bin:/bin`;
}
