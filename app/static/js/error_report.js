// Sends the page's own script failures to the service's error log: uncaught
// errors and unhandled promise rejections, at most a few a second so that a
// failure repeating in a loop cannot flood the log.
(function () {
  var BURST = 3;          // reports that may go at once
  var PER_SECOND = 3;     // and the rate at which that allowance comes back
  var allowance = BURST;
  var last = Date.now();

  function mayReport() {
    var now = Date.now();
    allowance = Math.min(BURST, allowance + (now - last) / 1000 * PER_SECOND);
    last = now;
    if (allowance < 1) return false;
    allowance -= 1;
    return true;
  }

  // As access_token.js reads it; this classic script cannot import it.
  function accessToken() {
    try {
      var stored = sessionStorage.getItem('orindel-access-token');
      if (stored !== null) return stored;
    } catch (e) { /* storage refused */ }
    return window.orindelStartToken || '';
  }

  function report(message, source, lineno, colno, error) {
    if (!mayReport()) return;
    var body = {
      message: String(message || ''),
      source: String(source || ''),
      lineno: Number.isInteger(lineno) ? lineno : 0,
      colno: Number.isInteger(colno) ? colno : 0,
      error_str: error && error.stack ? String(error.stack) : String(error || '')
    };
    try {
      var headers = { 'Content-Type': 'application/json' };
      var token = accessToken();
      if (token) headers.Authorization = 'Bearer ' + token;
      fetch('/api/log/error', {
        method: 'POST',
        headers: headers,
        body: JSON.stringify(body)
      }).catch(function () {});
    } catch (e) { /* reporting must never fail the page */ }
  }
  window.addEventListener('error', function (event) {
    // Failures to load an element's resource carry no message; they are not script errors.
    if (!event.message && !event.error) return;
    report(event.message, event.filename, event.lineno, event.colno, event.error);
  });
  window.addEventListener('unhandledrejection', function (event) {
    report('Unhandled promise rejection', location.pathname, 0, 0, event.reason);
  });
})();
