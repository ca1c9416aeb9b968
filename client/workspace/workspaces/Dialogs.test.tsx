// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { onAppEvent } from '../../core/events/appEvents';
import { registerTexts, setLanguageOverride } from '../../core/i18n';
import { AssetStore } from '../../watchlists';
import { CreateWorkspaceDialog, ManageWorkspacesDialog, TemplatePicker } from './Dialogs';
import { workspaceTexts } from './texts';
import { WorkspaceStore } from './workspaceStore';

const tracked = vi.hoisted(() => [] as Array<[string, unknown]>);
vi.mock('../../core/analytics/track', () => ({ track: (name: string, params?: unknown) => tracked.push([name, params]) }));

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
registerTexts('workspaces', workspaceTexts);

let el: HTMLDivElement;
let root: Root;
const initial = WorkspaceStore.getState();
beforeEach(() => {
  el = document.createElement('div');
  document.body.append(el);
  root = createRoot(el);
  tracked.length = 0;
  WorkspaceStore.setState({ workspaces: [], activeWorkspaceId: null });
});
afterEach(async () => {
  await act(async () => root.unmount());
  el.remove();
  localStorage.clear();
  setLanguageOverride('auto');
  WorkspaceStore.setState(initial, true);
});

const button = (name: string) => [...document.body.querySelectorAll('button')].find((b) => (b.getAttribute('aria-label') ?? b.textContent) === name)!;
const click = (b: HTMLElement) => act(async () => b.click());
const key = (target: Element, k: string) => act(async () => void target.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true })));
async function type(input: HTMLInputElement, value: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  await act(async () => {
    setter.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

describe('new-workspace dialog', () => {
  it('waits for a name, then creates from the desk and applies it; unticked boxes give an empty, inactive one', async () => {
    const onClose = vi.fn();
    AssetStore.getState().setSymbols(['SPY']);
    await act(async () => root.render(<CreateWorkspaceDialog onClose={onClose} />));
    // Drawn in <body>, where no column's stacking context can put a chart above it.
    expect(document.querySelector('.vw-backdrop')!.parentElement).toBe(document.body);
    const name = document.body.querySelector<HTMLInputElement>('input[type="text"]')!;
    expect(document.activeElement).toBe(name);
    expect(button('Markets').getAttribute('aria-pressed')).toBe('true');
    const create = button('Create') as HTMLButtonElement;
    await type(name, '   ');
    expect(create.disabled).toBe(true);
    await type(name, 'Night desk');
    await click(button('Energy / commodities'));
    await act(async () => name.form!.requestSubmit());
    const made = WorkspaceStore.getState().getActive()!;
    expect(made).toMatchObject({ name: 'Night desk', icon: 'Fuel' });
    expect(made.snapshot.watchlistSymbols).toEqual(['SPY']);
    expect(onClose).toHaveBeenCalledTimes(1);

    await act(async () => root.render(<CreateWorkspaceDialog key="again" onClose={onClose} />));
    for (const box of document.body.querySelectorAll<HTMLInputElement>('input[type="checkbox"]')) await click(box);
    await type(document.body.querySelector<HTMLInputElement>('input[type="text"]')!, 'Blank');
    await click(button('Create'));
    const blank = WorkspaceStore.getState().workspaces.find((w) => w.name === 'Blank')!;
    expect(blank.snapshot).toEqual({});
    expect(WorkspaceStore.getState().activeWorkspaceId).toBe(made.id);
  });
});

describe('manage dialog', () => {
  it('renames with Enter, cancels with Escape, ignores blank names, deletes after confirming', async () => {
    const id = WorkspaceStore.getState().createWorkspace('Alpha');
    WorkspaceStore.getState().createWorkspace('Beta');
    const onClose = vi.fn();
    await act(async () => root.render(<ManageWorkspacesDialog onClose={onClose} />));
    const renameAlpha = () => click(document.body.querySelectorAll<HTMLButtonElement>('.vw-hover-actions')[0].querySelector('button')!);

    await renameAlpha();
    let field = document.body.querySelector<HTMLInputElement>('.vw-rename input')!;
    await type(field, 'Gamma');
    await key(field, 'Escape');
    expect(onClose).not.toHaveBeenCalled();
    expect(document.body.querySelector('.vw-rename')).toBeNull();
    expect(WorkspaceStore.getState().workspaces[0].name).toBe('Alpha');

    await renameAlpha();
    field = document.body.querySelector<HTMLInputElement>('.vw-rename input')!;
    await type(field, '  ');
    await click(button('Save name'));
    expect(WorkspaceStore.getState().workspaces[0].name).toBe('Alpha');
    await renameAlpha();
    field = document.body.querySelector<HTMLInputElement>('.vw-rename input')!;
    await type(field, ' Gamma ');
    await act(async () => field.form!.requestSubmit());
    expect(WorkspaceStore.getState().workspaces[0].name).toBe('Gamma');

    await click(document.body.querySelectorAll<HTMLButtonElement>('.vw-hover-actions')[0].querySelectorAll('button')[1]);
    await click(button('Confirm delete'));
    expect(WorkspaceStore.getState().workspaces.map((w) => w.name)).toEqual(['Beta']);
    expect(WorkspaceStore.getState().workspaces.some((w) => w.id === id)).toBe(false);
    await key(document.body, 'Escape');
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe('template picker', () => {
  it('confirms, goes back, applies in the interface language with the toast and the usage event', async () => {
    setLanguageOverride('es');
    const toasts: unknown[] = [];
    const off = onAppEvent('veko:toast', (t) => toasts.push(t));
    const onClose = vi.fn();
    await act(async () => root.render(<TemplatePicker onClose={onClose} />));
    expect(document.body.querySelector('h2')!.textContent).toBe('Plantillas de dashboard');
    expect(document.body.querySelector('[data-template="macro"] .vw-card-count')!.textContent).toBe('8 widgets');
    await click(document.body.querySelector<HTMLButtonElement>('[data-template="crypto"]')!);
    expect(document.body.querySelector('h2')!.textContent).toBe('¿Aplicar Mesa Cripto?');
    await key(document.body, 'Escape');
    expect(document.body.querySelector('h2')!.textContent).toBe('Plantillas de dashboard');
    expect(onClose).not.toHaveBeenCalled();
    await click(document.body.querySelector<HTMLButtonElement>('[data-template="crypto"]')!);
    await click(button('Guardar como nuevo workspace'));
    off();
    expect(WorkspaceStore.getState().getActive()).toMatchObject({ name: 'Crypto Trader', snapshot: { templateId: 'crypto' } });
    expect(tracked).toContainEqual(['template_applied', { templateId: 'crypto', createdWorkspace: true, watchlistSeeded: expect.any(Boolean) }]);
    expect(toasts).toEqual([{ kind: 'success', message: 'Mesa Cripto aplicado' }]);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
