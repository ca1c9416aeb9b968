// The popup both analysis buttons open: a heading, then the analyses as menu items with their
// descriptions. It sits below its trigger (above when there is no room), takes the focus, moves
// with the arrow keys and closes on Escape, Tab, a choice or a press outside.
import { useId, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import type { AnalysisId } from './catalogue';
import { useDismiss } from '../../shared/ui/useDismiss';

export interface AnalysisMenuItem {
  id: AnalysisId;
  label: string;
  description: string;
  /** A tag beside the label ("Recommended"). */
  badge?: string;
}

interface Props {
  trigger: RefObject<HTMLElement | null>;
  title: string;
  subtitle?: string;
  items: AnalysisMenuItem[];
  /** The first entry stands out as the suggested one. */
  highlightFirst?: boolean;
  onPick(id: AnalysisId): void;
  onClose(): void;
}

const EDGE = 4;

export function placeBelow(
  rect: Pick<DOMRect, 'left' | 'right' | 'top' | 'bottom'>,
  w: number,
  h: number,
  winW: number,
  winH: number,
): { left: number; top: number } {
  // Right edges aligned (the buttons sit at the right of title rows), kept inside the window.
  const left = Math.min(Math.max(EDGE, rect.right - w), Math.max(EDGE, winW - w - EDGE));
  const below = rect.bottom + EDGE;
  const top = below + h <= winH || rect.top - h - EDGE < EDGE ? below : rect.top - h - EDGE;
  return { left, top: Math.max(EDGE, top) };
}

export function AnalysisMenu({ trigger, title, subtitle, items, highlightFirst, onPick, onClose }: Props) {
  const ref = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const [pos, setPos] = useState<{ left: number; top: number } | null>(null);

  useLayoutEffect(() => {
    const el = ref.current;
    const anchor = trigger.current;
    if (!el || !anchor) return;
    setPos(placeBelow(anchor.getBoundingClientRect(), el.offsetWidth, el.offsetHeight, window.innerWidth, window.innerHeight));
  }, [trigger]);

  // Once placed: a hidden element cannot take the focus.
  const placed = pos !== null;
  useLayoutEffect(() => {
    if (placed) ref.current?.querySelector<HTMLButtonElement>('[role="menuitem"]')?.focus();
  }, [placed]);

  // Escape is one of the menu's own keys (it also gives focus back).
  useDismiss(true, ref, onClose, { inside: [trigger], escape: false });

  const close = (refocus: boolean) => {
    onClose();
    if (refocus) trigger.current?.focus();
  };

  const onKeyDown = (e: React.KeyboardEvent) => {
    const list = [...(ref.current?.querySelectorAll<HTMLButtonElement>('[role="menuitem"]') ?? [])];
    const at = list.indexOf(document.activeElement as HTMLButtonElement);
    const go = (i: number) => list[(i + list.length) % list.length]?.focus();
    switch (e.key) {
      case 'ArrowDown':
        go(at + 1);
        break;
      case 'ArrowUp':
        go(at - 1);
        break;
      case 'Home':
        go(0);
        break;
      case 'End':
        go(list.length - 1);
        break;
      case 'Escape':
        close(true);
        break;
      case 'Tab':
        close(true);
        break;
      default:
        return;
    }
    e.preventDefault();
    e.stopPropagation();
  };

  // On the page's body: a transformed ancestor (the docking area) would carry a fixed box along.
  return createPortal(
    <div
      ref={ref}
      className="vk-an-menu"
      style={pos ? { left: pos.left, top: pos.top } : { visibility: 'hidden', left: 0, top: 0 }}
      onKeyDown={onKeyDown}
    >
      <div className="vk-an-menu-head">
        <div id={titleId} className="vk-an-menu-title">
          {title}
        </div>
        {subtitle ? <div className="vk-an-menu-subtitle">{subtitle}</div> : null}
      </div>
      <div role="menu" aria-labelledby={titleId} className="vk-an-menu-list">
        {items.map((item, i) => (
          <button
            key={item.id}
            type="button"
            role="menuitem"
            className={highlightFirst && i === 0 ? 'vk-an-item vk-an-item-first' : 'vk-an-item'}
            onClick={() => {
              close(false);
              onPick(item.id);
            }}
          >
            <span className="vk-an-item-label">
              {item.label}
              {item.badge ? <span className="vk-an-badge">{item.badge}</span> : null}
            </span>
            <span className="vk-an-item-desc">{item.description}</span>
          </button>
        ))}
      </div>
    </div>,
    document.body,
  );
}
