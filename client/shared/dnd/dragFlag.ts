// The process-wide drag-in-progress flag. Drop targets of the program accept a drag only
// while it is set, so drags from outside the window (files, links) are not mistaken for ours.
export type DragKind = 'asset' | 'folder';

let current: DragKind | null = null;

export function setDragInProgress(kind: DragKind): void {
  current = kind;
}

export function dragInProgress(): DragKind | null {
  return current;
}

export function clearDragInProgress(): void {
  current = null;
}

/** Clears the flag whenever any drag ends anywhere in the document. Returns the uninstaller. */
export function installDragEndReset(doc: Pick<Document, 'addEventListener' | 'removeEventListener'> = document): () => void {
  const onEnd = () => clearDragInProgress();
  doc.addEventListener('dragend', onEnd, true);
  return () => doc.removeEventListener('dragend', onEnd, true);
}
