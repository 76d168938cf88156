// A draggable divider between two panes. It sets a CSS length on the layout
// element; arrow keys move it too, so the panes can be sized without a mouse.
export function makeSplitter(handle, { layout, variable, min, max, invert = false }) {
  const current = () => parseFloat(getComputedStyle(layout).getPropertyValue(variable)) || min;
  const apply = (width) => {
    const clamped = Math.max(min, Math.min(max, width));
    layout.style.setProperty(variable, `${clamped}px`);
    handle.setAttribute('aria-valuenow', String(Math.round(clamped)));
  };
  handle.setAttribute('role', 'separator');
  handle.setAttribute('aria-orientation', 'vertical');
  handle.setAttribute('aria-valuemin', String(min));
  handle.setAttribute('aria-valuemax', String(max));
  handle.tabIndex = 0;
  handle.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    handle.setPointerCapture(event.pointerId);
    const startX = event.clientX;
    const startWidth = current();
    const move = (moveEvent) => apply(startWidth + (invert ? -1 : 1) * (moveEvent.clientX - startX));
    const stop = () => { handle.removeEventListener('pointermove', move); handle.removeEventListener('pointerup', stop); };
    handle.addEventListener('pointermove', move);
    handle.addEventListener('pointerup', stop);
  });
  handle.addEventListener('keydown', (event) => {
    const step = event.shiftKey ? 50 : 10;
    if (event.key === 'ArrowLeft') apply(current() + (invert ? step : -step));
    else if (event.key === 'ArrowRight') apply(current() + (invert ? -step : step));
    else return;
    event.preventDefault();
  });
  apply(current());
}
