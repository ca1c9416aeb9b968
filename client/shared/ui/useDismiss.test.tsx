// @vitest-environment jsdom
import { act, useRef, useState } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useDismiss, type DismissOptions, type DismissReason } from './useDismiss';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let host: HTMLDivElement;
let outer: ReturnType<typeof vi.fn>;

beforeEach(() => {
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
  outer = vi.fn();
  host.addEventListener('keydown', outer);
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
});

function Menu({ onDismiss, escape }: { onDismiss: (r: DismissReason) => void; escape?: boolean }) {
  const [open, setOpen] = useState(true);
  const box = useRef<HTMLDivElement>(null);
  const trigger = useRef<HTMLButtonElement>(null);
  const options: DismissOptions = { inside: [trigger], escape };
  useDismiss(open, box, (r) => {
    onDismiss(r);
    setOpen(false);
  }, options);
  return (
    <>
      <button ref={trigger} className="trigger" />
      {open && (
        <div ref={box} className="menu">
          <span className="item" />
        </div>
      )}
      <p className="elsewhere" />
    </>
  );
}

const press = (sel: string) => act(() => host.querySelector(sel)!.dispatchEvent(new Event('pointerdown', { bubbles: true })));
const key = (k: string, sel = '.item') => act(() => host.querySelector(sel)!.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true })));

describe('useDismiss', () => {
  it.each([
    ['a press inside the menu', () => press('.item'), null],
    ['a press on its trigger', () => press('.trigger'), null],
    ['another key', () => key('Enter'), null],
    ['a press elsewhere', () => press('.elsewhere'), 'outside'],
    ['Escape', () => key('Escape'), 'escape'],
  ] as const)('%s', (_name, run, want) => {
    const onDismiss = vi.fn();
    act(() => root.render(<Menu onDismiss={onDismiss} />));
    run();
    expect(onDismiss.mock.calls).toEqual(want ? [[want]] : []);
    expect(host.querySelector('.menu') === null).toBe(want !== null);
  });

  it('keeps Escape from the views around an open menu, and leaves it to a menu that handles its own keys', () => {
    const onDismiss = vi.fn();
    act(() => root.render(<Menu onDismiss={onDismiss} />));
    key('Escape');
    expect(outer).not.toHaveBeenCalled();

    act(() => root.render(<Menu key="own-keys" onDismiss={onDismiss} escape={false} />));
    onDismiss.mockClear();
    key('Escape');
    expect(onDismiss).not.toHaveBeenCalled();
    expect(outer).toHaveBeenCalledTimes(1);
  });

  it('stops listening once closed', () => {
    const onDismiss = vi.fn();
    act(() => root.render(<Menu onDismiss={onDismiss} />));
    press('.elsewhere');
    press('.elsewhere');
    key('Escape', '.elsewhere');
    expect(onDismiss).toHaveBeenCalledTimes(1);
  });
});
