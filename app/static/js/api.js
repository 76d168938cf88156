// The service's JSON endpoints, called with same-origin relative addresses and
// the access token in the Authorization header of every request. Every error
// answer becomes an ApiError whose message can be shown as it is: the
// service's `detail` text, or one line per problem of a validation answer.
// Its `body` keeps the whole answer, for the members some answers add beside
// `detail` (`reason`, `git_output`).
import { authorizationHeaders, withAccessToken } from './access_token.js';

export class ApiError extends Error {
  constructor(message, status, body = null) {
    super(message);
    this.name = 'ApiError';
    this.status = status;
    this.body = body && typeof body === 'object' ? body : null;
  }
}

// The failure's own words that an answer adds beside its message, or ''.
export function addedReason(failure) {
  const body = failure?.body;
  const reason = body?.reason ?? body?.git_output;
  return typeof reason === 'string' ? reason : '';
}

function problemLine(problem) {
  if (!problem || typeof problem !== 'object') return String(problem);
  const place = Array.isArray(problem.loc) ? problem.loc.join('.') : '';
  const text = problem.msg ? String(problem.msg) : JSON.stringify(problem);
  return place ? `${place}: ${text}` : text;
}

// The readable message of an error answer's body.
export function errorText(status, body) {
  const detail = body && typeof body === 'object' ? body.detail : undefined;
  if (Array.isArray(detail) && detail.length) return detail.map(problemLine).join('\n');
  if (typeof detail === 'string' && detail) return detail;
  return `サービスがエラーを返しました (HTTP ${status})。`;
}

// fetch, with a failure to reach the service as an ApiError. An abort the
// caller asked for stays an AbortError.
async function send(path, { method = 'GET', query, body, signal } = {}) {
  const url = query ? `${path}?${new URLSearchParams(query)}` : path;
  const init = { method, headers: authorizationHeaders(), signal };
  if (body !== undefined) {
    init.headers['Content-Type'] = 'application/json';
    init.body = JSON.stringify(body);
  }
  try {
    return await fetch(url, init);
  } catch (failure) {
    if (failure.name === 'AbortError') throw failure;
    throw new ApiError(`サービスに接続できません: ${failure.message}`, 0);
  }
}

// A POST whose answer is read as it arrives: answers the response once its
// head has come with a success status; an error answer throws its message.
export async function openTextStream(path, body, signal) {
  const response = await send(path, { method: 'POST', body, signal });
  if (response.ok) return response;
  const text = await response.text();
  let data = null;
  try { data = text ? JSON.parse(text) : null; } catch { /* not JSON: the status alone */ }
  throw new ApiError(errorText(response.status, data), response.status, data);
}

export async function requestJson(path, options = {}) {
  const response = await send(path, options);
  const text = await response.text();
  let data = null;
  try {
    data = text ? JSON.parse(text) : null;
  } catch {
    if (response.ok) throw new ApiError('サービスの応答を読み取れません。', response.status);
  }
  if (!response.ok) throw new ApiError(errorText(response.status, data), response.status, data);
  return data;
}

const get = (path, query) => requestJson(path, { query });
const post = (path, body) => requestJson(path, { method: 'POST', body });

export const api = {
  initState: () => get('/api/init_state'),
  explore: (path) => get('/api/explore', { path }),
  load: (filepath) => get('/api/load', { filepath }),
  // With `expectedVersion` (the load answer's `version`), a file changed,
  // deleted or made read-only meanwhile is refused with status 409.
  save: (filepath, code, expectedVersion) =>
    post('/api/save', expectedVersion ? { filepath, code, expected_version: expectedVersion } : { filepath, code }),
  imageAddress: (filepath) => withAccessToken(`/api/image?${new URLSearchParams({ filepath })}`),
  create: (targetPath, name, isFolder) => post('/api/file/create', { target_path: targetPath, name, is_folder: isFolder }),
  rename: (filepath, newName) => post('/api/file/rename', { filepath, new_name: newName }),
  copy: (filepath, destinationFolder) => post('/api/file/copy', { filepath, code: destinationFolder }),
  remove: (filepath) => post('/api/file/delete', { filepath, code: '' }),
  // Followed across renames: each entry also has `author`, `time` and `path`.
  gitHistory: (filepath) => get('/api/git/history', { filepath, follow: 'true' }),
  gitShow: (filepath, commitHash, pathInCommit) =>
    get('/api/git-show', pathInCommit ? { filepath, commit_hash: commitHash, path_in_commit: pathInCommit }
                                      : { filepath, commit_hash: commitHash }),
  gitCommit: (filepath, message) => post('/api/git/commit', { filepath, message }),
  gitStaged: (path) => get('/api/git/staged', { path }),
  gitInit: (folderpath) => post('/api/git/init', { folderpath }),
  gitBranch: (path) => get('/api/git/branch', { path }),
  openTerminal: (path) => get('/api/open-terminal', { path }),
  openExplorer: (path) => get('/api/open-explorer', { path }),
  openBrowser: (urlOrPath) => post('/api/file/open-browser', { url_or_path: urlOrPath }),
  openVscode: (filepath) => post('/api/file/open-vscode', { filepath, code: '' }),
  openPaint: (filepath) => post('/api/file/open-paint', { filepath }),
  runScript: (filepath) => post('/api/file/run-terminal', { filepath }),
  exportNotebook: (filepath) => post('/api/export_notebook', { filepath, code: '' }),
  projectFiles: (targetDir) => get('/api/files', { target_dir: targetDir }),
  dockerProjects: () => get('/api/docker/projects'),
  saveDockerProject: (project) => post('/api/docker/projects', project),
  deleteDockerProject: (path) => requestJson('/api/docker/projects', { method: 'DELETE', query: { path } }),
  dockerAction: (path, action) => post('/api/docker/action', { path, action }),
  dockerStatus: () => get('/api/docker/status'),
  dockerEngine: () => get('/api/docker/check-daemon'),
  launchDockerDesktop: () => requestJson('/api/docker/launch', { method: 'POST' }),
  loadSettings: () => get('/api/settings'),
  saveSettings: (settings) => post('/api/settings', settings),
  geminiModels: () => get('/api/gemini_models'),
  openaiModels: () => get('/api/openai_models'),
  review: (targetPath, docType, signal) => openTextStream('/api/review', { target_path: targetPath, doc_type: docType }, signal),
  fix: (filepath, originalCode, aiCode, fixMode) =>
    post('/api/fix', { filepath, original_code: originalCode, ai_code: aiCode, fix_mode: fixMode }),
  grep: (targetDir, keyword, ignoreCase) =>
    get('/api/grep', { target_dir: targetDir, keyword, ignore_case: String(ignoreCase) }),
};
