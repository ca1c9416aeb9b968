// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { onAppEvent } from '../../core/events/appEvents';
import { ActivityDrawer } from './ActivityDrawer';
import { ActivityRail } from './ActivityRail';
import { liveItemFromStep } from './feed';
import { ActivityDrawerStore, ActivityStore } from './instance';
import type { ActivityItem } from './types';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
let el: HTMLElement;
beforeEach(() => {
  el = document.createElement('div');
  document.body.append(el);
  root = createRoot(el);
  ActivityStore.getState().reset();
  // The rail hydrates when shown: answer as a service with nothing recorded yet.
  ActivityStore.setState({ hydrate: async () => ActivityStore.setState({ hydrated: true }) });
});
afterEach(async () => {
  await act(async () => root?.unmount());
  root = null;
  document.body.innerHTML = '';
  ActivityDrawerStore.getState().close();
});

const decision: ActivityItem = {
  id: 'act_7',
  source: 'analyst',
  kind: 'decision',
  category: 'GENERIC',
  icon: 'flag',
  ticker: 'NVDA',
  verb: 'Stance on NVDA: Bullish',
  status: 'done',
  occurredAt: new Date().toISOString(),
  seen: false,
  detail: {
    stanceLabel: 'Bullish',
    action: 'BUY',
    thesis: 'Trend up.\nMomentum from Polygon.io bars.',
    signals: [{ name: 'RSI (14)', value: '58', source: 'Benzinga' }, { name: 'MACD', value: '0.4' }],
    riskFactors: ['Volatility 40%'],
    guardFailures: ['Position cap'],
  },
};

describe('rail', () => {
  it('is never blank: the empty text until the feed has entries', async () => {
    await act(async () => root!.render(<ActivityRail />));
    expect(el.textContent).toContain('No AI activity yet.');
    expect(el.textContent).toContain('on demand');

    await act(async () =>
      ActivityStore.getState().pushLive(
        liveItemFromStep({ tool: 'get_realtime_price', displayName: 'Price from Alpaca', status: 'running', toolCallId: 'c1', args: { symbol: 'nvda' } }, Date.now()),
      ),
    );
    const entry = el.querySelector<HTMLButtonElement>('[data-testid="activity-entry"]')!;
    expect(entry.title).toBe('Price from market data');
    expect(entry.textContent).toContain('NVDA');
    expect(el.textContent).toContain('working…');
    expect(el.querySelector('[data-testid="activity-pulse"]')).not.toBeNull();
    expect(el.textContent).not.toContain('No AI activity yet.');
  });

  it('choosing an entry marks it seen and sends the recorded id, or the live item whole', async () => {
    const post = vi.fn((_id: string) => {});
    const sent: unknown[] = [];
    const off = onAppEvent('veko:open-activity-detail', (p) => sent.push(p));
    const live = liveItemFromStep({ tool: 'get_news', toolCallId: 'c9', status: 'completed' }, Date.now() - 60_000);
    ActivityStore.setState({ items: [decision, live], markSeen: (id) => {
      post(id);
      ActivityStore.setState((s) => ({ items: s.items.map((i) => (i.id === id ? { ...i, seen: true } : i)) }));
    } });
    await act(async () => root!.render(<ActivityRail />));
    const [first, second] = el.querySelectorAll<HTMLButtonElement>('[data-testid="activity-entry"]');
    expect(first.dataset.unseen).toBe('true');
    expect(first.dataset.decision).toBe('true');
    await act(async () => first.click());
    await act(async () => second.click());
    off();
    expect(post.mock.calls).toEqual([['act_7']]);
    expect(sent).toEqual([{ activityId: 'act_7' }, { activity: live }]);
    expect(el.querySelector('[data-testid="activity-entry"]')!.getAttribute('data-unseen')).toBeNull();
  });
});

describe('detail drawer', () => {
  it('shows a decision redacted, and closes on Escape with focus back where it was', async () => {
    const opener = document.createElement('button');
    document.body.append(opener);
    opener.focus();
    ActivityDrawerStore.getState().show({ activity: decision });
    await act(async () => root!.render(<ActivityDrawer />));
    const dialog = document.querySelector('[role="dialog"]')!;
    expect(dialog.getAttribute('aria-label')).toBe('AI activity detail');
    expect(dialog.querySelector('h2')!.textContent).toBe('Stance on NVDA: Bullish');
    expect(dialog.querySelector('[data-testid="activity-stance"]')!.className).toContain('va-tone-green');
    expect(dialog.querySelector('.va-thesis')!.textContent).toBe('Trend up.\nMomentum from market data bars.');
    expect(dialog.textContent).toContain('RSI (14): 58 · news data');
    expect(dialog.textContent).toContain('MACD: 0.4');
    expect(dialog.textContent).toContain('Rejected by validation');
    expect(dialog.textContent).not.toMatch(/polygon|benzinga/i);
    expect(document.activeElement?.getAttribute('aria-label')).toBe('Close');

    await act(async () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })));
    expect(document.querySelector('[role="dialog"]')).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it('a step without detail or preview says so', async () => {
    ActivityDrawerStore.getState().show({ activity: liveItemFromStep({ tool: 'get_news', toolCallId: 'c1' }, Date.now()) });
    await act(async () => root!.render(<ActivityDrawer />));
    expect(document.body.textContent).toContain('No further detail for this step.');
  });
});
