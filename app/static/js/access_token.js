// The access token the service gave this tab (see session_token.js), as the
// header every request carries and, where no header can go (a picture's
// address, a page opened in a window of its own), as a parameter of an
// address of the service's own origin.
const KEY = 'orindel-access-token';

export function accessToken() {
  try {
    const stored = sessionStorage.getItem(KEY);
    if (stored !== null) return stored;
  } catch { /* storage refused: the token this page was opened with */ }
  return window.orindelStartToken ?? '';
}

export function authorizationHeaders() {
  const token = accessToken();
  return token ? { Authorization: `Bearer ${token}` } : {};
}

// `address` (same origin) with the token added to its query.
export function withAccessToken(address) {
  const url = new URL(address, location.href);
  const token = accessToken();
  if (token && url.origin === location.origin) url.searchParams.set('token', token);
  return url.origin === location.origin ? url.pathname + url.search + url.hash : url.href;
}
