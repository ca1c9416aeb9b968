// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { freshTab } from '../chatStore';
import { chatStore } from '../instance';
import { ChatPanel } from './ChatPanel';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
Element.prototype.scrollTo ??= function scrollTo() {};
Element.prototype.scrollIntoView ??= function scrollIntoView() {};

let root: Root;
let host: HTMLElement;

beforeEach(async () => {
  const tab = freshTab(Date.now());
  chatStore.setState({ tabs: [tab], activeTabId: tab.id, historyOpen: false, memoryOpen: false });
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
  await act(async () => root.render(<ChatPanel />));
});
afterEach(async () => {
  await act(async () => root.unmount());
  host.remove();
});

/** A drag event carrying `data`, as jsdom has no DataTransfer of its own. */
function dragEvent(type: string, data: Record<string, string>): Event {
  const e = new Event(type, { bubbles: true, cancelable: true });
  Object.defineProperty(e, 'dataTransfer', {
    value: { types: Object.keys(data), files: [], getData: (k: string) => data[k] ?? '', dropEffect: 'none' },
  });
  return e;
}

const NVDA = { 'application/veko-asset': JSON.stringify({ symbol: 'NVDA', type: 'STOCK', name: 'NVIDIA' }) };
const FOLDER = {
  'application/veko-folder': JSON.stringify({ name: 'Chips', assets: [{ symbol: 'AMD', type: 'STOCK' }, { symbol: 'TSM', type: 'STOCK' }] }),
  'application/veko-asset': JSON.stringify({ symbol: 'AMD', type: 'STOCK' }),
};

async function dragOverPanel(data: Record<string, string>, { startHere }: { startHere: boolean }) {
  const panel = host.querySelector('[data-testid="chat-panel"]')!;
  const source = document.createElement('div');
  document.body.append(source);
  if (startHere) source.dispatchEvent(dragEvent('dragstart', data));
  await act(async () => void panel.dispatchEvent(dragEvent('dragenter', data)));
  const overlay = host.querySelector('.vc-drop')?.textContent ?? null;
  await act(async () => void panel.dispatchEvent(dragEvent('drop', data)));
  if (startHere) source.dispatchEvent(dragEvent('dragend', data));
  source.remove();
  return { overlay, context: chatStore.getState().activeTab().currentContext.map((a) => a.symbol) };
}

describe('dropping on the chat column', () => {
  it.each([
    ['an asset dragged from this page', NVDA, true, 'Drop asset to add context', ['NVDA']],
    ['a folder dragged from this page', FOLDER, true, 'Drop asset to add context', ['AMD', 'TSM']],
    ['asset data from another window', NVDA, false, null, []],
    ['folder data from another window', FOLDER, false, null, []],
  ])('%s', async (_name, data, startHere, overlay, context) => {
    expect(await dragOverPanel(data, { startHere })).toEqual({ overlay, context });
  });

  it('refuses outside asset data again once the in-app drag has ended', async () => {
    await dragOverPanel(NVDA, { startHere: true });
    const other = { 'application/veko-asset': JSON.stringify({ symbol: 'EVIL', type: 'STOCK' }) };
    expect(await dragOverPanel(other, { startHere: false })).toEqual({ overlay: null, context: ['NVDA'] });
  });
});
