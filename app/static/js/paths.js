// Forward-slash paths as the service answers them.

export function joinPath(folder, name) {
  return folder.endsWith('/') ? folder + name : `${folder}/${name}`;
}

export function baseName(path) {
  const trimmed = path.length > 1 ? path.replace(/\/+$/, '') : path;
  return trimmed.slice(trimmed.lastIndexOf('/') + 1) || trimmed;
}

export function folderOf(path) {
  const cut = path.lastIndexOf('/');
  if (cut < 0) return '';
  return cut === 0 ? '/' : path.slice(0, cut);
}

// True when `path` is `folder` itself or lies below it.
export function isWithin(path, folder) {
  return path === folder || path.startsWith(folder.endsWith('/') ? folder : `${folder}/`);
}

// The folders from the root down to `path`, each with its label, for breadcrumbs.
export function pathSteps(path) {
  const steps = [];
  const drive = /^[A-Za-z]:\//.test(path) ? path.slice(0, 3) : path.startsWith('/') ? '/' : '';
  if (drive) steps.push({ label: drive, path: drive });
  let current = drive;
  for (const part of path.slice(drive.length).split('/').filter(Boolean)) {
    current = current ? joinPath(current, part) : part;
    steps.push({ label: part, path: current });
  }
  return steps;
}

const PICTURE = /\.(png|apng|jpe?g|jfif|gif|bmp|webp|avif|svg|ico)$/i;

// Files shown as pictures rather than as text.
export function isPictureName(name) {
  return PICTURE.test(name);
}
