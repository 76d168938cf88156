// Which desktop launchers a file or folder offers. Pure, so the menus and
// their tests share one answer.
import { baseName, isPictureName } from './paths.js';

// The extensions the service's script runner has an interpreter for; it
// refuses every other file, so no other file offers "実行".
export const SCRIPT_EXTENSIONS = ['.py', '.bat', '.cmd', '.sh', '.js'];

// The part of `name` from its last dot on, lower-cased; dots at the very
// start do not count (".py" has no extension), as the script runner reads it.
export function scriptExtension(name) {
  const dot = name.lastIndexOf('.');
  const firstOther = name.search(/[^.]/);
  if (dot < 0 || firstOther < 0 || dot < firstOther) return '';
  return name.slice(dot).toLowerCase();
}

export function isScriptName(name) {
  return SCRIPT_EXTENSIONS.includes(scriptExtension(name));
}

// `target`: { path, type: 'file' | 'folder', inEditor }. The export works on
// a folder; from the editor it takes the open file's folder.
export const LAUNCHERS = [
  { id: 'terminal', label: 'ターミナルで開く', appliesTo: () => true },
  { id: 'explorer', label: 'フォルダを開く', appliesTo: () => true },
  { id: 'browser', label: 'ブラウザで開く', appliesTo: (target) => target.type === 'file' },
  { id: 'vscode', label: 'VS Codeで開く', appliesTo: () => true },
  { id: 'paint', label: 'ペイントで開く', appliesTo: (target) => target.type === 'file' && isPictureName(baseName(target.path)) },
  { id: 'run', label: '実行', appliesTo: (target) => target.type === 'file' && isScriptName(baseName(target.path)) },
  { id: 'export', label: 'NotebookLM書き出し', appliesTo: (target) => target.type === 'folder' || Boolean(target.inEditor) },
];

export function launchersFor(target) {
  if (!target?.path) return [];
  return LAUNCHERS.filter((launcher) => launcher.appliesTo(target));
}
