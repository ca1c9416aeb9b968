// Drag handle between a side column and the docking area.
import { useRef, type KeyboardEvent, type PointerEvent } from 'react';
import { useStore } from 'zustand';
import { flags } from '../core/platform';
import { LayoutStore, widthBounds, type Region } from './layoutStore';

const SETTERS = {
  sidebar: 'setSidebarWidth',
  chat: 'setChatWidth',
  activityRail: 'setActivityRailWidth',
} as const;
const KEY_STEP = 16;
const RESIZING_CLASS = 'vk-col-resizing';

/**
 * The width a drag gives: the explorer (left of the docking area) grows as the pointer moves
 * right, the columns on the right grow as it moves left; always within the column's bounds.
 */
export function dragWidth(region: Region, startWidth: number, startX: number, x: number, touch = flags.isTouch): number {
  const delta = region === 'sidebar' ? x - startX : startX - x;
  const { min, max } = widthBounds(region, touch);
  return Math.min(max, Math.max(min, startWidth + delta));
}

export function Splitter({ region, label }: { region: Region; label: string }) {
  const width = useStore(LayoutStore, (s) => s[`${region}Width`]);
  const drag = useRef<{ id: number; startX: number; startWidth: number } | null>(null);
  const { min, max } = widthBounds(region);
  const setWidth = (px: number) => LayoutStore.getState()[SETTERS[region]](px);

  const end = (e: PointerEvent<HTMLDivElement>) => {
    if (drag.current?.id !== e.pointerId) return;
    drag.current = null;
    document.body.classList.remove(RESIZING_CLASS);
  };

  return (
    <div
      className={`vk-splitter vk-splitter-${region}${flags.isTouch ? ' vk-splitter-touch' : ''}`}
      role="separator"
      aria-orientation="vertical"
      aria-label={label}
      aria-valuemin={min}
      aria-valuemax={max}
      aria-valuenow={width}
      tabIndex={0}
      data-splitter={region}
      onPointerDown={(e) => {
        if (drag.current || !e.isPrimary || (e.pointerType === 'mouse' && e.button !== 0)) return;
        e.preventDefault();
        drag.current = { id: e.pointerId, startX: e.clientX, startWidth: LayoutStore.getState()[`${region}Width`] };
        // Capture keeps the drag going over frames and other columns; the class shows the cursor everywhere.
        e.currentTarget.setPointerCapture?.(e.pointerId);
        document.body.classList.add(RESIZING_CLASS);
      }}
      onPointerMove={(e) => {
        const d = drag.current;
        if (d?.id === e.pointerId) setWidth(dragWidth(region, d.startWidth, d.startX, e.clientX));
      }}
      onPointerUp={end}
      onPointerCancel={end}
      onLostPointerCapture={end}
      onKeyDown={(e: KeyboardEvent<HTMLDivElement>) => {
        const grow = region === 'sidebar' ? 'ArrowRight' : 'ArrowLeft';
        const shrink = region === 'sidebar' ? 'ArrowLeft' : 'ArrowRight';
        if (e.key !== grow && e.key !== shrink) return;
        e.preventDefault();
        const current = LayoutStore.getState()[`${region}Width`];
        setWidth(Math.min(max, Math.max(min, current + (e.key === grow ? KEY_STEP : -KEY_STEP))));
      }}
    />
  );
}
