// A small git project for the page tests: committed history, a modified
// file, untracked files, a sub-folder, a picture, a file that is not UTF-8,
// and a file whose name is markup.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

export const MARKUP_NAME = '<img src=x onerror=window.__pwned=1>.txt';

const GIT_ENV = {
  ...process.env,
  GIT_AUTHOR_NAME: 'Tester', GIT_AUTHOR_EMAIL: 'tester@example.invalid',
  GIT_COMMITTER_NAME: 'Tester', GIT_COMMITTER_EMAIL: 'tester@example.invalid',
  GIT_CONFIG_NOSYSTEM: '1', HOME: process.env.HOME,
};

export function git(folder, ...args) {
  return execFileSync('git', ['-c', 'init.defaultBranch=main', '-c', 'commit.gpgsign=false', ...args],
    { cwd: folder, env: GIT_ENV, encoding: 'utf8' });
}

// A 1x1 PNG.
export const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');

export function makeProject(root) {
  const project = join(root, 'proj');
  mkdirSync(join(project, 'src'), { recursive: true });
  git(project, 'init', '-q');
  writeFileSync(join(project, 'notes.txt'), 'first\n');
  writeFileSync(join(project, 'README.md'), '# demo\n');
  writeFileSync(join(project, 'src', 'app.js'), "const greeting = 'hello';\nconsole.log(greeting);\n");
  writeFileSync(join(project, 'logo.png'), PNG);
  writeFileSync(join(project, 'latin1.txt'), Buffer.from([0x63, 0x61, 0x66, 0xe9, 0x0a]));
  git(project, 'add', '-A');
  git(project, 'commit', '-q', '-m', 'first notes');
  writeFileSync(join(project, 'notes.txt'), 'second\n');
  git(project, 'commit', '-q', '-am', 'second notes');
  // Work in progress: one modified file in the top folder, one below, and untracked files.
  writeFileSync(join(project, 'notes.txt'), 'third\n');
  writeFileSync(join(project, 'src', 'app.js'), "const greeting = 'hello';\nconsole.log(greeting);\nconsole.log(greeting.length);\n");
  writeFileSync(join(project, 'new.txt'), 'brand new\n');
  writeFileSync(join(project, MARKUP_NAME), 'markup in a name\n');
  writeFileSync(join(project, 'many.md'), 'needle\n'.repeat(600));
  return project;
}
