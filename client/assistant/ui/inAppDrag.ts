// Whether a drag started inside this page. Another window or program can offer the same data
// types as our own asset and folder drags, so the chat column takes those only from a drag
// that began here: such a drag fires "dragstart" in this document, an outside one never does.
let active = false;
let installedOn: Document | null = null;

export function inAppDragActive(): boolean {
  return active;
}

/** Follows drags of `doc`; once per document, later calls do nothing. */
export function watchInAppDrags(doc: Document = document): void {
  if (installedOn === doc) return;
  installedOn = doc;
  const view = doc.defaultView;
  doc.addEventListener('dragstart', () => (active = true), true);
  doc.addEventListener('dragend', () => (active = false), true);
  // After the drop target's own handlers (they run on the way up), in case the dragged
  // element left the page and its "dragend" never reaches us.
  view?.addEventListener('drop', () => (active = false));
}
