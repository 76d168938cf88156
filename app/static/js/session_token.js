// Takes the access token out of the start address before anything else runs.
// The service prints and opens its start address with `?token=`; the page
// keeps the token in storage of its own origin (scheme, host and port, so
// no other local server ever sees it, as it would a cookie of 127.0.0.1) and
// this tab only, removes it from the address bar and history, and api.js
// sends it as "Authorization: Bearer" with every request. A reload finds it
// again in the tab's storage. Loaded first, as a classic script, by every page.
(function () {
  var KEY = 'orindel-access-token';
  var url = new URL(location.href);
  var token = url.searchParams.get('token');
  if (token === null) return;
  try {
    sessionStorage.setItem(KEY, token);
  } catch (e) { /* storage refused: this page alone keeps working from its address */ }
  url.searchParams.delete('token');
  history.replaceState(history.state, '', url.pathname + url.search + url.hash);
  window.orindelStartToken = token;
})();
