// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { sendAppEvent } from '../../../core/events/appEvents';
import { registerTexts, setLanguageOverride } from '../../../core/i18n';
import { DASHBOARD_LAYOUT_KEY, DASHBOARD_SHIPPED_SEEN_AT_KEY } from '../../../core/persist/keys';
import { widgetLoaders } from '../widgets';
import { DashboardGrid } from './DashboardGrid';
import { cutWithEllipsis, failureMessage, reportUrl } from './crash';
import { ShippedSeenStore, isNewDue, reloadShippedSeen } from './newBadge';
import { WIDGET_REGISTRY } from './registry';
import { dashboardGridTexts } from './texts';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
// Bodies come from each test: the grid is exercised with its skeletons and the bodies given here.
vi.mock('../widgets', () => ({ widgetLoaders: {} }));
registerTexts('dashboardGrid', dashboardGridTexts);
Element.prototype.scrollIntoView = vi.fn();

let host: HTMLElement;
let root: Root;
const flush = () => act(async () => void (await new Promise((r) => setTimeout(r, 0))));
/** Lets lazy bodies load: a few turns of the event loop until the condition holds. */
async function until(cond: () => boolean) {
  for (let n = 0; n < 50 && !cond(); n++) await flush();
  expect(cond()).toBe(true);
}

async function mount() {
  host = document.body.appendChild(document.createElement('div'));
  root = createRoot(host);
  await act(async () => root.render(<DashboardGrid />));
  await flush();
}

const cell = (id: string) => host.querySelector<HTMLElement>(`[data-widget-id="${id}"]`);
const click = (el: Element | null) => act(() => (el as HTMLElement).click());

beforeEach(() => localStorage.clear());
afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  for (const k of Object.keys(widgetLoaders)) delete widgetLoaders[k];
  vi.restoreAllMocks();
});

// Drawing 36 frames a few times takes a while on a loaded machine.
describe('dashboard grid', { timeout: 30_000 }, () => {
  it('draws all 36 registry widgets, the onboarding anchor on the first', async () => {
    await mount();
    const ids = [...host.querySelectorAll('[data-widget-id]')].map((e) => e.getAttribute('data-widget-id'));
    expect(ids).toEqual(WIDGET_REGISTRY.map((w) => w.id));
    expect(host.querySelectorAll('[data-onboarding="dashboard-widget"]')).toHaveLength(1);
    expect(cell('macro-dashboard')!.dataset.onboarding).toBe('dashboard-widget');
    // the transparent widget has no header
    expect(cell('tv-widgets')!.querySelector('.vk-widget-header')).toBeNull();
  });

  it('a widget without a body says it is coming, in the language in use, with nothing that looks like loading', async () => {
    await mount();
    const body = () => cell('movers')!.querySelector('.vk-widget-body')!;
    expect(body().textContent).toBe('Coming soon');
    expect(body().querySelector('.vk-widget-skeleton')).toBeNull();
    act(() => setLanguageOverride('es'));
    expect(body().textContent).toBe('Próximamente');
    act(() => setLanguageOverride('auto'));
  });

  it('locking hides remove buttons, grips and resize corners; unlocking restores them', async () => {
    await mount();
    const controls = () => [host.querySelectorAll('.vk-widget-remove').length, host.querySelectorAll('.vk-widget-grip').length];
    expect(controls()).toEqual([35, 35]);
    const hiddenCorners = () => host.querySelectorAll('.react-resizable-hide').length;
    expect(hiddenCorners()).toBe(0);
    click(host.querySelector('[aria-label="Dashboard settings"]'));
    click([...host.querySelectorAll('.vk-dash-menu-item')].find((b) => b.textContent?.includes('Layout unlocked')) ?? null);
    expect(controls()).toEqual([0, 0]);
    expect(hiddenCorners()).toBe(36);
    expect(host.textContent).toContain('Layout locked — click to unlock');
    click([...host.querySelectorAll('.vk-dash-menu-item')].find((b) => b.textContent?.includes('Layout locked')) ?? null);
    expect(controls()).toEqual([35, 35]);
    expect(hiddenCorners()).toBe(0);
  });

  it('removal asks first; on confirm the widget leaves all three lists', async () => {
    await mount();
    click(host.querySelector('[aria-label="Remove Movers"]'));
    const dialog = document.querySelector('[role="alertdialog"]')!;
    expect(dialog.textContent).toContain('Remove "Movers" from the dashboard?');
    click([...dialog.querySelectorAll('button')].find((b) => b.textContent === 'Cancel') ?? null);
    expect(cell('movers')).not.toBeNull();
    click(host.querySelector('[aria-label="Remove Movers"]'));
    click([...document.querySelectorAll('[role="alertdialog"] button')].find((b) => b.textContent === 'Remove') ?? null);
    expect(cell('movers')).toBeNull();
    const saved = JSON.parse(localStorage.getItem(DASHBOARD_LAYOUT_KEY)!);
    for (const bp of ['lg', 'md', 'sm']) expect(saved[bp].some((it: { i: string }) => it.i === 'movers')).toBe(false);
  });

  it('a crash stays in its frame; Retry draws only that body again', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    let fail = true;
    let moversDraws = 0;
    widgetLoaders.crypto = async () => ({
      default: () => {
        if (fail) throw new Error('bad quote');
        return <p>crypto ok</p>;
      },
    });
    widgetLoaders.movers = async () => ({
      default: () => {
        moversDraws++;
        return <p>movers ok</p>;
      },
    });
    await mount();
    await until(() => Boolean(cell('crypto')!.textContent?.includes('crashed') && cell('movers')!.textContent?.includes('movers ok')));
    expect(cell('crypto')!.textContent).toContain('Widget “Crypto” crashed');
    expect(cell('crypto')!.textContent).toContain('bad quote');
    expect(cell('movers')!.textContent).toContain('movers ok');
    expect(errors.mock.calls.some((c) => c[0] === '[WidgetErrorBoundary] Widget "Crypto" crashed:')).toBe(true);

    const before = moversDraws;
    fail = false;
    click([...cell('crypto')!.querySelectorAll('button')].find((b) => b.textContent === 'Retry') ?? null);
    await until(() => Boolean(cell('crypto')!.textContent?.includes('crypto ok')));
    expect(moversDraws).toBe(before);
  });

  it('focus events flash the widget; the flash timer is cancelled when the dashboard closes', async () => {
    vi.useFakeTimers();
    try {
      await act(async () => {
        host = document.body.appendChild(document.createElement('div'));
        root = createRoot(host);
        root.render(<DashboardGrid />);
      });
      act(() => sendAppEvent('veko:focus-widget', { widget: 'insider' }));
      const el = cell('insider-activity')!;
      expect(el.hasAttribute('data-flash')).toBe(true);
      act(() => void vi.advanceTimersByTime(1499));
      expect(el.hasAttribute('data-flash')).toBe(true);
      act(() => void vi.advanceTimersByTime(1));
      expect(el.hasAttribute('data-flash')).toBe(false);

      act(() => sendAppEvent('veko:scroll-to-widget', { id: 'news' }));
      const news = cell('news')!;
      expect(news.hasAttribute('data-highlight')).toBe(true);
      act(() => root.unmount());
      expect(news.hasAttribute('data-highlight')).toBe(false);
      news.setAttribute('data-highlight', 'kept');
      act(() => void vi.advanceTimersByTime(3000));
      expect(news.getAttribute('data-highlight')).toBe('kept'); // no timer left to clear it
    } finally {
      vi.useRealTimers();
    }
  });

  it('an unknown dashboard view is reported as a warning', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await mount();
    act(() => sendAppEvent('veko:focus-dashboard-view', { view: 'nowhere' }));
    expect(warn).toHaveBeenCalledWith('[CommandPalette] Unknown dashboard view:', 'nowhere');
  });
});

describe('"NEW" badge', { timeout: 30_000 }, () => {
  const day = 86_400_000;
  const at = (d: string) => Date.parse(`${d}T00:00:00Z`);
  it.each([
    ['3 days old, nothing seen', '2026-05-21', '', at('2026-05-24'), true],
    ['exactly 14 days', '2026-05-21', '', at('2026-05-21') + 14 * day, true],
    ['20 days old', '2026-05-21', '', at('2026-05-21') + 20 * day, false],
    ['already acknowledged', '2026-05-14', '2026-05-21', at('2026-05-15'), false],
    ['later than the acknowledged date', '2026-05-21', '2026-05-14', at('2026-05-22'), true],
    ['unparsable date', '2026-02-30', '', at('2026-03-01'), false],
    ['no date', undefined, '', at('2026-03-01'), false],
  ])('%s', (_n, shipped, seen, now, want) => {
    expect(isNewDue(shipped, seen, now)).toBe(want);
  });

  it('acknowledging keeps the greatest date', () => {
    localStorage.setItem(DASHBOARD_SHIPPED_SEEN_AT_KEY, '2026-05-14');
    reloadShippedSeen();
    ShippedSeenStore.getState().acknowledge('2026-05-21');
    ShippedSeenStore.getState().acknowledge('2026-05-14');
    expect(localStorage.getItem(DASHBOARD_SHIPPED_SEEN_AT_KEY)).toBe('2026-05-21');
  });

  it('shows on a widget shipped recently and goes away when its body is pressed', async () => {
    vi.spyOn(Date, 'now').mockReturnValue(at('2026-05-25'));
    reloadShippedSeen();
    await mount();
    const badges = () => [...host.querySelectorAll('.vk-grid-cell .vk-widget-new')].map((b) => b.closest('[data-widget-id]')!.getAttribute('data-widget-id'));
    expect(badges()).toEqual(['global-markets', 'unusual-options', 'market-tide', 'dark-pool-prints', 'oi-change']);
    expect(host.querySelector('.vk-widget-new')!.getAttribute('title')).toBe('Marcar como visto');
    act(() => cell('market-tide')!.querySelector('.vk-widget-body')!.dispatchEvent(new Event('pointerdown', { bubbles: true })));
    expect(badges()).toEqual([]); // 2026-05-21 acknowledged hides 2026-05-14 too
  });
});

describe('crash report', () => {
  it.each([
    [new Error('boom'), 'boom'],
    ['text', 'Non-Error thrown: "text"'],
    [{ code: 3 }, 'Non-Error thrown: {"code":3}'],
  ])('message of %j', (thrown, want) => expect(failureMessage(thrown)).toBe(want));

  it('cuts long messages to 200 characters ending in an ellipsis', () => {
    const cut = cutWithEllipsis('x'.repeat(250), 200);
    expect(cut).toHaveLength(200);
    expect(cut.endsWith('x…')).toBe(true);
    expect(cutWithEllipsis('short', 200)).toBe('short');
  });

  it('prefills the tracker form', () => {
    const url = new URL(
      reportUrl({ title: 'Crypto', message: 'm'.repeat(100), stack: '', componentStack: '', userAgent: 'UA' }, 'https://tracker.example/new'),
    );
    expect(url.searchParams.get('title')).toBe(`[dashboard] Widget "Crypto" crashed: ${'m'.repeat(80)}`);
    expect(url.searchParams.get('labels')).toBe('bug,dashboard');
    const body = url.searchParams.get('body')!;
    expect(body).toContain('**Widget:** `Crypto`');
    expect(body).toContain('**User-Agent:** UA');
    expect(body).toContain('(no stack)');
    expect(body).toContain('(no component stack)');
  });
});
