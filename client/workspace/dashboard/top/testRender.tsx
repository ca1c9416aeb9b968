// Mounts a view for a component test and hands back its container.
import { act, type ReactNode } from 'react';
import { createRoot, type Root } from 'react-dom/client';
// The widgets' texts are registered with the registry, which the grid always loads first.
import '../grid/registry';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const mounted: Array<{ root: Root; host: HTMLElement }> = [];

export async function render(node: ReactNode): Promise<HTMLElement> {
  const host = document.body.appendChild(document.createElement('div'));
  const root = createRoot(host);
  mounted.push({ root, host });
  await act(async () => root.render(node));
  await act(async () => await new Promise((r) => setTimeout(r, 0)));
  return host;
}

export function unmountAll(): void {
  for (const { root, host } of mounted.splice(0)) {
    act(() => root.unmount());
    host.remove();
  }
}

/** Clicks and lets React apply the result. */
export function click(el: Element | null | undefined): void {
  if (!el) throw new Error('nothing to click');
  act(() => (el as HTMLElement).click());
}

export const texts = (host: ParentNode, selector: string): string[] =>
  [...host.querySelectorAll(selector)].map((e) => e.textContent ?? '');
