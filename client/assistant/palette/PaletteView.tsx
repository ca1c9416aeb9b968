// The palette dialog: one input line, the recent commands and the ranked items, or the preview
// of a quick action. Keyboard first: arrows move, Tab completes, Enter runs, Escape closes.
import { useEffect, useId, useMemo, useRef, useSyncExternalStore, type KeyboardEvent } from 'react';
import { useStore } from 'zustand';
import { useLanguage, useTranslate } from '../../core/i18n/useLanguage';
import { paletteQuickAction, quickPreview } from './language';
import { DEFAULT_PROVIDERS, rankItems, type PaletteProvider, type ProviderEnv } from './providers';
import { runItem, runQuickAction, runRecent, type RunDeps } from './run';
import type { CommandPaletteState, RecentCommand } from './store';
import type { PaletteContext, PaletteItem } from './types';
import type { StoreApi } from 'zustand/vanilla';
import './palette.css';

export interface PaletteDeps {
  store: StoreApi<CommandPaletteState>;
  ctx: PaletteContext;
  env: Omit<ProviderEnv, 't'>;
  providers?: readonly PaletteProvider[];
  /** Asks the backend for instruments matching the text; answers land in the index. */
  remoteSearch?(text: string): void;
  track?: RunDeps['track'];
  /** The shortcut modifier's symbol ("Ctrl" or "⌘"). */
  modifier: string;
}

type Row = { type: 'recent'; recent: RecentCommand } | { type: 'item'; item: PaletteItem };

const HELP_ROWS = ['alert', 'operators', 'note', 'template', 'watchlist', 'help'] as const;
const firstWord = (label: string): string => label.trim().split(/\s+/)[0] ?? '';

export function PaletteView({ deps }: { deps: PaletteDeps }) {
  const { store, env } = deps;
  const t = useTranslate();
  const lang = useLanguage();
  const query = useStore(store, (s) => s.query);
  const selectedIndex = useStore(store, (s) => s.selectedIndex);
  const recents = useStore(store, (s) => s.recents);
  const revision = useSyncExternalStore(
    (l) => env.instruments.subscribe(l),
    () => env.instruments.revision,
    () => env.instruments.revision,
  );
  const input = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const uid = useId();

  const fullEnv = useMemo<ProviderEnv>(() => ({ ...env, t }), [env, t]);
  const itemsFor = useMemo(() => (text: string) => rankItems(text, fullEnv, deps.providers ?? DEFAULT_PROVIDERS), [fullEnv, deps.providers]);
  const quick = useMemo(() => paletteQuickAction(query), [query]);
  // `revision` and `lang` change the ranking's inputs (new instruments, translated hints).
  const items = useMemo(() => (quick ? [] : itemsFor(query)), [quick, itemsFor, query, revision, lang]); // eslint-disable-line react-hooks/exhaustive-deps
  const showRecents = !quick && query.trim() === '' && recents.length > 0;
  const rows: Row[] = useMemo(
    () => [
      ...(showRecents ? recents.map((recent): Row => ({ type: 'recent', recent })) : []),
      ...items.map((item): Row => ({ type: 'item', item })),
    ],
    [showRecents, recents, items],
  );
  const count = quick ? 1 : rows.length;
  const selected = Math.max(0, Math.min(selectedIndex, count - 1));

  const runDeps: RunDeps = { palette: () => store.getState(), ctx: deps.ctx, track: deps.track };

  useEffect(() => {
    input.current?.focus();
  }, []);
  useEffect(() => {
    if (query.trim() && !query.trim().startsWith('/')) deps.remoteSearch?.(query);
  }, [query, deps]);
  useEffect(() => {
    const el = list.current?.querySelector<HTMLElement>('[aria-selected="true"]');
    if (el && typeof el.scrollIntoView === 'function') el.scrollIntoView({ block: 'nearest' });
  }, [selected, rows]);

  const close = () => store.getState().closePalette();
  const runRow = (row: Row | undefined) => {
    if (!row) return;
    if (row.type === 'recent') runRecent(row.recent, itemsFor, runDeps);
    else if (row.item.inert) store.getState().setQuery(row.item.inert.complete);
    else runItem(row.item, query, runDeps);
  };

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.nativeEvent.isComposing) return;
    const s = store.getState();
    switch (e.key) {
      case 'ArrowDown':
        e.preventDefault();
        s.setSelectedIndex(Math.min(selected + 1, Math.max(count - 1, 0)));
        break;
      case 'ArrowUp':
        e.preventDefault();
        s.setSelectedIndex(Math.max(selected - 1, 0));
        break;
      case 'Tab': {
        if (e.shiftKey || quick) return;
        e.preventDefault();
        const row = rows[selected];
        if (row) s.setQuery(firstWord(row.type === 'recent' ? row.recent.label : row.item.label));
        break;
      }
      case 'Enter':
        e.preventDefault();
        if (quick) runQuickAction(quick, runDeps);
        else runRow(rows[selected]);
        break;
      case 'Escape':
        // Only the palette closes: a running answer goes on.
        e.preventDefault();
        e.stopPropagation();
        close();
        break;
    }
  };

  const optionId = (i: number) => `${uid}-opt-${i}`;
  const option = (row: Row, i: number) => {
    const kind = row.type === 'recent' ? row.recent.kind ?? 'cmd' : row.item.kind;
    const label = row.type === 'recent' ? row.recent.label : row.item.label;
    const hint = row.type === 'recent' ? row.recent.hint : row.item.hint;
    return (
      <div
        key={`${row.type}:${row.type === 'recent' ? row.recent.id : row.item.id}`}
        id={optionId(i)}
        role="option"
        aria-selected={i === selected}
        className={`vp-row${i === selected ? ' vp-row-on' : ''}`}
        data-testid="palette-row"
        onMouseMove={() => i !== selected && store.getState().setSelectedIndex(i)}
        onMouseDown={(e) => e.preventDefault()}
        onClick={() => runRow(row)}
      >
        <span className="vp-kind">{kind}</span>
        <span className="vp-label">{label}</span>
        <span className="vp-hint">{hint}</span>
      </div>
    );
  };

  const listId = `${uid}-list`;
  let body;
  if (quick) {
    body = (
      <>
        <div ref={list} id={listId} role="listbox" aria-label={t('palette.results')} className="vp-list">
          <div id={optionId(0)} role="option" aria-selected="true" className="vp-row vp-row-on vp-quick" data-testid="palette-quick" onClick={() => runQuickAction(quick, runDeps)}>
            <span className="vp-label">{quickPreview(quick, t)}</span>
            <span className="vp-hint">{t('palette.pressEnter')}</span>
          </div>
        </div>
        {quick.kind === 'help' && (
          <dl className="vp-help" data-testid="palette-help">
            {HELP_ROWS.map((k) => (
              <div key={k}>
                <dt>
                  <code>{t(`palette.help.${k}`)}</code>
                </dt>
                <dd>{t(`palette.help.${k}Text`)}</dd>
              </div>
            ))}
          </dl>
        )}
      </>
    );
  } else if (rows.length === 0) {
    body = (
      <p className="vp-empty" role="status">
        {t('palette.noMatches')}
      </p>
    );
  } else if (showRecents) {
    body = (
      <div ref={list} id={listId} role="listbox" aria-label={t('palette.results')} className="vp-list">
        <div role="group" aria-labelledby={`${uid}-recent`}>
          <div id={`${uid}-recent`} className="vp-group">
            {t('palette.recent')}
          </div>
          {rows.slice(0, recents.length).map((r, i) => option(r, i))}
        </div>
        <div role="group" aria-labelledby={`${uid}-suggestions`}>
          <div id={`${uid}-suggestions`} className="vp-group">
            {t('palette.suggestions')}
          </div>
          {rows.slice(recents.length).map((r, i) => option(r, i + recents.length))}
        </div>
      </div>
    );
  } else {
    body = (
      <div ref={list} id={listId} role="listbox" aria-label={t('palette.results')} className="vp-list">
        {rows.map(option)}
      </div>
    );
  }

  return (
    <div className="vp-backdrop" onMouseDown={(e) => e.target === e.currentTarget && close()}>
      <div className="vp-dialog" role="dialog" aria-modal="true" aria-label={t('palette.dialog')} data-testid="command-palette">
        <div className="vp-search">
          <input
            ref={input}
            className="vp-input"
            data-onboarding="cmdk-input"
            role="combobox"
            aria-expanded={count > 0}
            aria-controls={count > 0 ? listId : undefined}
            aria-autocomplete="list"
            aria-activedescendant={count > 0 ? optionId(selected) : undefined}
            aria-label={t('palette.placeholder')}
            placeholder={t('palette.placeholder')}
            value={query}
            spellCheck={false}
            autoComplete="off"
            onChange={(e) => store.getState().setQuery(e.target.value)}
            onKeyDown={onKeyDown}
          />
          <kbd className="vp-badge">{`${deps.modifier}+K`}</kbd>
          <button type="button" className="vp-close" onClick={close}>
            {t('palette.close')}
          </button>
        </div>
        {body}
        <div className="vp-footer">
          <span>
            <kbd>Tab</kbd>
            {t('palette.footer.autocomplete')}
          </span>
          <span>
            <kbd>↑↓</kbd>
            {t('palette.footer.navigate')}
          </span>
          <span>
            <kbd>Enter</kbd>
            {t('palette.footer.execute')}
          </span>
          <span>
            <kbd>Esc</kbd>
            {t('palette.footer.close')}
          </span>
        </div>
      </div>
    </div>
  );
}
