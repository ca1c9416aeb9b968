// Every modal backdrop is drawn at the end of <body>, in the page's own stacking context.
// Drawn inside a column, a backdrop is trapped by whatever stacking context that column's
// ancestors make (the docking area's split views move on transforms), and a chart canvas in a
// later column could then sit above it and take its clicks.
import type { ReactNode } from 'react';
import { createPortal } from 'react-dom';

export function ModalLayer({ children }: { children: ReactNode }) {
  return typeof document === 'undefined' ? null : createPortal(children, document.body);
}
