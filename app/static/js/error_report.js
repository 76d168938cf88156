// Sends the page's own script failures to the service's error log.
(function () {
  function report(message, source, lineno, colno, error) {
    var body = {
      message: String(message || ''),
      source: String(source || ''),
      lineno: Number.isInteger(lineno) ? lineno : 0,
      colno: Number.isInteger(colno) ? colno : 0,
      error_str: error && error.stack ? String(error.stack) : String(error || '')
    };
    try {
      fetch('/api/log/error', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(body)
      }).catch(function () {});
    } catch (e) { /* reporting must never fail the page */ }
  }
  window.addEventListener('error', function (event) {
    report(event.message, event.filename, event.lineno, event.colno, event.error);
  });
  window.addEventListener('unhandledrejection', function (event) {
    report('Unhandled promise rejection', location.pathname, 0, 0, event.reason);
  });
})();
