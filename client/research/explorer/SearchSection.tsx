// The search box, its kind filters and its results. Typing updates the query at once and
// searches 300 ms after the last keystroke; arrow keys move through the results (wrapping) while
// the focus stays in the box, Enter opens one, Escape clears.
import { useEffect, useId, useRef, useState } from 'react';
import { Search, X } from 'lucide-react';
import { useStore } from 'zustand';
import { onAppEvent } from '../../core/events/appEvents';
import { useTranslate } from '../../core/i18n/useLanguage';
import { flags, shortcutModifier } from '../../core/platform';
import type { AssetType } from '../../shared/asset/assetRef';
import { AssetStore } from '../../watchlists';
import { openAsset } from './actions';
import { AssetRow } from './AssetRow';

export const SEARCH_DEBOUNCE_MS = 300;
const FILTERS: Array<AssetType | null> = [null, 'STOCK', 'CRYPTO', 'FOREX', 'COMMODITY'];

export const isSearching = (q: string) => q.trim().length >= 2;

/**
 * The result highlighted after an arrow press (`by` 1 down, -1 up), wrapping at both ends. Down
 * before the results have arrived highlights the first as soon as they do.
 */
export function stepActive(active: number, count: number, by: 1 | -1): number {
  if (count === 0) return by > 0 ? 0 : -1;
  if (active < 0 || active >= count) return by > 0 ? 0 : count - 1;
  return (active + by + count) % count;
}

export function SearchBox({ active, onActive, listId, optionId }: { active: number; onActive: (i: number) => void; listId: string; optionId: (i: number) => string }) {
  const t = useTranslate();
  const query = useStore(AssetStore, (s) => s.searchQuery);
  const results = useStore(AssetStore, (s) => s.searchResults);
  const input = useRef<HTMLInputElement>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    const off = onAppEvent('veko:focus-search', () => {
      input.current?.focus();
      input.current?.select();
    });
    return () => {
      off();
      // Removing the sidebar cancels a pending search.
      if (timer.current !== null) clearTimeout(timer.current);
    };
  }, []);

  const onChange = (text: string) => {
    AssetStore.getState().setSearchQuery(text);
    onActive(-1);
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      timer.current = null;
      void AssetStore.getState().runSearch(text);
    }, SEARCH_DEBOUNCE_MS);
  };
  const clear = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
    AssetStore.getState().clearSearch();
    onActive(-1);
    input.current?.focus();
  };
  const open = isSearching(query) && results.length > 0;
  const key = shortcutModifier(flags).symbol;

  return (
    <div className="vx-search">
      <Search className="vx-search-icon" aria-hidden="true" />
      <input
        ref={input}
        type="text"
        role="combobox"
        aria-label={t('explorer.search.label')}
        aria-expanded={open}
        aria-controls={open ? listId : undefined}
        aria-autocomplete="list"
        aria-activedescendant={open && active >= 0 ? optionId(active) : undefined}
        placeholder={t('explorer.search.placeholder', { key })}
        value={query}
        spellCheck={false}
        autoComplete="off"
        onChange={(e) => onChange(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
            if (!isSearching(query)) return;
            e.preventDefault();
            onActive(stepActive(active, results.length, e.key === 'ArrowDown' ? 1 : -1));
          } else if (e.key === 'Enter') {
            if (!open) return;
            e.preventDefault();
            openAsset(results[Math.max(0, active)]);
          } else if (e.key === 'Escape' && query) {
            e.preventDefault();
            e.stopPropagation();
            clear();
          }
        }}
      />
      {query && (
        // Escape clears from the box, so the button stays out of the Tab order.
        <button type="button" tabIndex={-1} className="vx-icon-btn vx-search-clear" aria-label={t('explorer.search.clear')} title={t('explorer.search.clear')} onClick={clear}>
          <X aria-hidden="true" />
        </button>
      )}
    </div>
  );
}

export function KindFilters() {
  const t = useTranslate();
  const filter = useStore(AssetStore, (s) => s.activeFilter);
  return (
    <div className="vx-filters" role="group" aria-label={t('explorer.search.filters')}>
      {FILTERS.map((f) => (
        <button
          key={f ?? 'all'}
          type="button"
          className={`vx-chip${filter === f ? ' vx-chip-on' : ''}`}
          aria-pressed={filter === f}
          onClick={() => AssetStore.getState().setActiveFilter(f)}
        >
          {t(f ? `explorer.filter.${f}` : 'explorer.filter.all')}
        </button>
      ))}
    </div>
  );
}

export function SearchResults({ active, listId, optionId }: { active: number; listId: string; optionId: (i: number) => string }) {
  const t = useTranslate();
  const query = useStore(AssetStore, (s) => s.searchQuery);
  const results = useStore(AssetStore, (s) => s.searchResults);
  const loading = useStore(AssetStore, (s) => s.searchLoading);
  const activeId = active >= 0 && active < results.length ? optionId(active) : null;
  useEffect(() => {
    if (activeId) document.getElementById(activeId)?.scrollIntoView?.({ block: 'nearest' });
  }, [activeId]);
  return (
    <section className="vx-block" aria-label={t('explorer.search.results')}>
      <h2 className="vx-heading">
        {t('explorer.search.results')}
        {loading && <span className="vx-spinner" role="status" aria-label={t('explorer.search.loading')} />}
      </h2>
      {!loading && results.length === 0 ? (
        <p className="vx-empty">{t('explorer.search.noResults', { query })}</p>
      ) : (
        <ul className="vx-list" id={listId} role="listbox" aria-label={t('explorer.search.results')}>
          {results.map((a, i) => (
            <AssetRow key={`${a.type}:${a.symbol}`} asset={a} showPrice={false} role="option" id={optionId(i)} active={i === active} />
          ))}
        </ul>
      )}
    </section>
  );
}

/** Search box, filters and results share the highlighted result. */
export function useSearchNav() {
  const base = useId();
  const [active, setActive] = useState(-1);
  const results = useStore(AssetStore, (s) => s.searchResults);
  useEffect(() => {
    // Kept while no results are in: an arrow pressed early applies to the list that arrives.
    if (results.length > 0 && active >= results.length) setActive(-1);
  }, [results, active]);
  return { active, setActive, listId: `${base}-results`, optionId: (i: number) => `${base}-r${i}` };
}
