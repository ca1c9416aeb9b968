// A menu at the pointer: opens to the left of or above it when it would cross the window's
// right or bottom edge, never closer than 4 px to the left or top edge. A mouse-down outside,
// Escape or choosing an entry closes it.
import { useLayoutEffect, useRef, useState } from 'react';
import { useDismiss } from '../../shared/ui/useDismiss';

export type MenuEntry =
  | { kind: 'item'; label: string; onSelect: () => void; disabled?: boolean; destructive?: boolean }
  | { kind: 'separator' };

export interface MenuRequest {
  x: number;
  y: number;
  label: string;
  entries: MenuEntry[];
}

const EDGE = 4;

export function placeMenu(x: number, y: number, w: number, h: number, winW: number, winH: number): { left: number; top: number } {
  const left = x + w > winW ? x - w : x;
  const top = y + h > winH ? y - h : y;
  return { left: Math.max(EDGE, left), top: Math.max(EDGE, top) };
}

export function ContextMenu({ menu, onClose }: { menu: MenuRequest; onClose: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  const [pos, setPos] = useState({ left: menu.x, top: menu.y });
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    setPos(placeMenu(menu.x, menu.y, el.offsetWidth, el.offsetHeight, window.innerWidth, window.innerHeight));
    el.querySelector<HTMLButtonElement>('button:not(:disabled)')?.focus();
  }, [menu]);
  useDismiss(true, ref, onClose);
  const move = (step: number) => {
    const items = [...(ref.current?.querySelectorAll<HTMLButtonElement>('button:not(:disabled)') ?? [])];
    const at = items.indexOf(document.activeElement as HTMLButtonElement);
    items[(at + step + items.length) % items.length]?.focus();
  };
  return (
    <div
      ref={ref}
      className="vx-menu"
      role="menu"
      aria-label={menu.label}
      style={{ left: pos.left, top: pos.top }}
      onKeyDown={(e) => {
        if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
          e.preventDefault();
          move(e.key === 'ArrowDown' ? 1 : -1);
        }
      }}
    >
      {menu.entries.map((entry, i) =>
        entry.kind === 'separator' ? (
          <div key={i} role="separator" className="vx-menu-sep" />
        ) : (
          <button
            key={i}
            type="button"
            role="menuitem"
            className={entry.destructive ? 'vx-menu-item vx-destructive' : 'vx-menu-item'}
            disabled={entry.disabled}
            onClick={() => {
              onClose();
              entry.onSelect();
            }}
          >
            {entry.label}
          </button>
        ),
      )}
    </div>
  );
}
