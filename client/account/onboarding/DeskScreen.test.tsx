// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { onAppEvent } from '../../core/events/appEvents';
import { registerTexts, setLanguageOverride } from '../../core/i18n';
import { ONBOARDING_TEMPLATE_SHOWN_KEY } from '../../core/persist/keys';
import { TEMPLATES, type DashboardTemplate } from '../../workspace';
import { DeskScreen } from './DeskScreen';
import { onboardingTexts } from './texts';

const tracked = vi.hoisted(() => [] as Array<[string, unknown]>);
vi.mock('../../core/analytics/track', () => ({ track: (name: string, params?: unknown) => tracked.push([name, params]) }));

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
registerTexts('onboarding', onboardingTexts);

let el: HTMLDivElement;
let root: Root;
beforeEach(() => {
  el = document.createElement('div');
  document.body.append(el);
  root = createRoot(el);
  tracked.length = 0;
});
afterEach(async () => {
  await act(async () => root.unmount());
  el.remove();
  localStorage.clear();
  setLanguageOverride('auto');
});

const card = (id: string) => el.querySelector<HTMLButtonElement>(`[data-template="${id}"]`)!;
const chips = (id: string) => [...card(id).querySelectorAll('.vo-chip')].map((c) => c.textContent);
const click = (b: Element) => act(async () => (b as HTMLElement).click());
const continueButton = () => el.querySelector<HTMLButtonElement>('.vo-continue')!;

describe('desk screen', () => {
  it('shows each desk with its count, six chips and the rest as "+k", macro chosen', async () => {
    const nine: DashboardTemplate = {
      ...TEMPLATES[0],
      id: 'wide' as never,
      layout: ['indices', 'stocks', 'movers', 'sectors', 'news', 'ai-summary', 'earnings', 'watchlist', 'heat-map'].map((i, k) => ({ i, x: 0, y: k, w: 4, h: 4 })),
    };
    setLanguageOverride('es');
    await act(async () => root.render(<DeskScreen onDone={() => {}} apply={() => undefined} templates={[...TEMPLATES, nine]} />));
    expect(el.querySelector('h1')!.textContent).toBe('Elige tu escritorio');
    expect(card('wide').querySelector('.vo-card-count')!.textContent).toBe('9 widgets');
    expect(chips('wide')).toEqual(['ETFs índice', 'Acciones clave', 'Movimientos', 'Sectores', 'Noticias', 'Brief IA', '+3']);
    expect(chips('crypto')).toEqual(['Cripto majors', 'Fear & greed', 'Gráficos', 'On-chain', 'Predicción', 'Noticias', '+1']);
    expect(card('macro').querySelector('.vo-card-name')!.textContent).toBe('Mesa de Macro');
    expect(card('macro').getAttribute('aria-pressed')).toBe('true');
    expect(tracked).toEqual([['onboarding_template_picker_shown', undefined]]);
  });

  it('applies the chosen desk, records it, marks the step done and tells the gate', async () => {
    const apply = vi.fn(() => ({ templateId: 'crypto', workspaceId: null, watchlistSeeded: true }));
    const onDone = vi.fn();
    const events: unknown[] = [];
    const off = onAppEvent('veko:onboarding-template-applied', (p) => events.push(p));
    await act(async () => root.render(<DeskScreen onDone={onDone} apply={apply} />));
    await click(card('crypto'));
    expect(card('crypto').getAttribute('aria-pressed')).toBe('true');
    expect(card('macro').getAttribute('aria-pressed')).toBe('false');
    await click(continueButton());
    await click(continueButton());
    off();
    expect(apply).toHaveBeenCalledTimes(1);
    expect(apply).toHaveBeenCalledWith('crypto');
    expect(tracked.slice(1)).toEqual([['onboarding_template_picked', { templateId: 'crypto' }]]);
    expect(localStorage.getItem(ONBOARDING_TEMPLATE_SHOWN_KEY)).toBe('1');
    expect(events).toEqual([{ templateId: 'crypto', workspaceId: null }]);
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  it('still completes the step when applying fails', async () => {
    const onDone = vi.fn();
    const events: unknown[] = [];
    const off = onAppEvent('veko:onboarding-template-applied', (p) => events.push(p));
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const apply = () => {
      throw new Error('storage gone');
    };
    await act(async () => root.render(<DeskScreen onDone={onDone} apply={apply} />));
    await click(continueButton());
    off();
    expect(events).toEqual([{ templateId: 'macro', workspaceId: null }]);
    expect(localStorage.getItem(ONBOARDING_TEMPLATE_SHOWN_KEY)).toBe('1');
    expect(onDone).toHaveBeenCalled();
  });
});
