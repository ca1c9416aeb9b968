// Holds an element at the top of its scrolling area while the content above it is still
// arriving (the panel's sections load after the notes are asked for), until the user scrolls,
// presses or the time runs out.
const SETTLE_MS = 10_000;

function scrollParent(el: HTMLElement): HTMLElement | null {
  for (let p = el.parentElement; p; p = p.parentElement) {
    const { overflowY } = getComputedStyle(p);
    if (overflowY === 'auto' || overflowY === 'scroll') return p;
  }
  return null;
}

export function keepInView(el: HTMLElement, settleMs = SETTLE_MS): () => void {
  const show = () => el.scrollIntoView?.({ block: 'start' });
  show();
  const scroller = scrollParent(el);
  if (!scroller || typeof ResizeObserver === 'undefined') return () => {};
  const observer = new ResizeObserver(show);
  observer.observe(scroller);
  for (const child of Array.from(scroller.children)) observer.observe(child);
  const stop = () => {
    observer.disconnect();
    clearTimeout(timer);
    for (const name of ['wheel', 'pointerdown', 'touchstart'] as const) scroller.removeEventListener(name, stop);
  };
  for (const name of ['wheel', 'pointerdown', 'touchstart'] as const) scroller.addEventListener(name, stop, { passive: true });
  const timer = setTimeout(stop, settleMs);
  return stop;
}
