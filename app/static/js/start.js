// Asks the service which folder and file to show first.
(async function () {
  const response = await fetch('/api/init_state');
  if (!response.ok) throw new Error('init_state answered ' + response.status);
  const state = await response.json();
  document.getElementById('target-dir').textContent = state.target_dir;
  document.getElementById('open-file').textContent = state.open_file || '—';
  document.body.dataset.ready = 'true';
})();
