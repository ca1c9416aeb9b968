// How every menu and popover closes: a press outside it, or Escape. Escape is taken in the
// capture phase and stopped there, so only the innermost open menu closes, not the dialog or
// the view around it.
import { useEffect, useLayoutEffect, useRef, type RefObject } from 'react';

export type DismissReason = 'outside' | 'escape';

type Inside = RefObject<Element | null> | Element | null | undefined;

export interface DismissOptions {
  /** Also count as inside: the button that opens the menu, the anchor it hangs from. */
  inside?: readonly Inside[];
  /** False when the menu handles its own keys. */
  escape?: boolean;
}

const element = (i: Inside): Element | null | undefined => (i && 'current' in i ? i.current : i);

export function useDismiss(open: boolean, box: RefObject<Element | null>, onDismiss: (reason: DismissReason) => void, options: DismissOptions = {}): void {
  // The latest callback and options, without listening again on every render.
  const latest = useRef({ onDismiss, options });
  useLayoutEffect(() => {
    latest.current = { onDismiss, options };
  });

  useEffect(() => {
    if (!open) return;
    const onPress = (e: Event) => {
      const target = e.target as Node | null;
      if (!target) return;
      const inside = [box, ...(latest.current.options.inside ?? [])].some((i) => element(i)?.contains(target));
      if (!inside) latest.current.onDismiss('outside');
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape' || latest.current.options.escape === false) return;
      e.preventDefault();
      e.stopPropagation();
      latest.current.onDismiss('escape');
    };
    // Pointer events cover mouse, touch and pen alike; capture sees presses that stop propagation.
    document.addEventListener('pointerdown', onPress, true);
    document.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('pointerdown', onPress, true);
      document.removeEventListener('keydown', onKey, true);
    };
  }, [open, box]);
}
