// The watchlist section: resizable, with its header, the selection bar and the body (folder
// tree, unfiled items, performance table). Long bodies are virtualised.
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent, type PointerEvent } from 'react';
import { useVirtualizer } from '@tanstack/react-virtual';
import { ChartColumn, FolderPlus, Sparkles, Trash2, X } from 'lucide-react';
import { useStore } from 'zustand';
import { useTranslate } from '../../core/i18n/useLanguage';
import { WATCHLIST_HEIGHT_KEY, WATCHLIST_PERF_KEY } from '../../core/persist/keys';
import { storageGet, storageSet } from '../../core/persist/localStore';
import { flags } from '../../core/platform';
import { AssetStore } from '../../watchlists';
import { analyzeWithAI } from './actions';
import { useDropTarget } from './drag';
import { PerfTable } from './PerfTable';
import { dropAtRoot, FolderRow, ItemRow, ROW_HEIGHT } from './rows';
import { bodyRows, clickSelect, EMPTY_SELECTION, visibleOrder, type Selection } from './tree';

export const DEFAULT_HEIGHT = 200;
export const MIN_HEIGHT = 80;
export const MAX_HEIGHT_SHARE = 0.6;
const ANALYZE_LIMIT = 10;

export function readSavedHeight(raw: string | null): number {
  const n = raw === null ? NaN : Number(raw);
  return Number.isFinite(n) && n > 0 ? n : DEFAULT_HEIGHT;
}

export function clampHeight(h: number, windowHeight: number): number {
  return Math.max(MIN_HEIGHT, Math.min(windowHeight * MAX_HEIGHT_SHARE, h));
}

function useResize(): [number, (e: PointerEvent<HTMLDivElement>) => void] {
  const [height, setHeight] = useState(() => clampHeight(readSavedHeight(storageGet(WATCHLIST_HEIGHT_KEY)), window.innerHeight));
  const start = (e: PointerEvent<HTMLDivElement>) => {
    if (e.button !== 0) return;
    e.preventDefault();
    const y0 = e.clientY;
    const h0 = height;
    let last = h0;
    const move = (ev: globalThis.PointerEvent) => {
      // Upwards makes it taller.
      last = clampHeight(h0 + (y0 - ev.clientY), window.innerHeight);
      setHeight(last);
    };
    const up = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      storageSet(WATCHLIST_HEIGHT_KEY, String(Math.round(last)));
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
  };
  return [height, start];
}

/** `virtualize` false draws every row (the benchmark's baseline). */
export function WatchlistSection({ virtualize = true }: { virtualize?: boolean }) {
  const t = useTranslate();
  const items = useStore(AssetStore, (s) => s.watchlist);
  const folders = useStore(AssetStore, (s) => s.folders);
  const [height, startResize] = useResize();
  const [collapsed, setCollapsed] = useState(false);
  const [perf, setPerf] = useState(() => storageGet(WATCHLIST_PERF_KEY) === '1');
  const [selection, setSelection] = useState<Selection>(EMPTY_SELECTION);
  const [editing, setEditing] = useState<string | null>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const root = useDropTarget(dropAtRoot);

  const rows = useMemo(() => bodyRows(folders, items), [folders, items]);
  const order = useMemo(() => visibleOrder(rows), [rows]);
  const virtual = useVirtualizer({ count: rows.length, getScrollElement: () => scroller.current, estimateSize: () => ROW_HEIGHT, overscan: 8 });

  // Symbols that left the group leave the selection.
  useEffect(() => {
    setSelection((s) => {
      const kept = s.symbols.filter((x) => items.some((a) => a.symbol === x));
      return kept.length === s.symbols.length ? s : { symbols: kept, anchor: kept.includes(s.anchor ?? '') ? s.anchor : null };
    });
  }, [items]);

  const onSelect = useCallback((symbol: string, mode: 'range' | 'toggle') => setSelection((s) => clickSelect(s, symbol, mode, order)), [order]);
  const clear = () => setSelection(EMPTY_SELECTION);
  const removeSelected = () => {
    for (const s of selection.symbols) AssetStore.getState().removeFromWatchlist(s);
    clear();
  };
  const analyzeSelected = () => {
    const inGroup = selection.symbols.slice(0, ANALYZE_LIMIT).map((s) => items.find((a) => a.symbol === s)).filter((a) => a !== undefined);
    analyzeWithAI(inGroup);
    clear();
  };
  const onKeyDown = (e: KeyboardEvent) => {
    if ((e.target as HTMLElement).tagName === 'INPUT') return;
    if (e.key === 'Escape' && selection.symbols.length > 0) {
      e.preventDefault();
      clear();
    } else if ((e.key === 'a' || e.key === 'A') && (e.ctrlKey || e.metaKey)) {
      e.preventDefault();
      setSelection({ symbols: items.map((a) => a.symbol), anchor: selection.anchor });
    } else if ((e.key === 'Delete' || e.key === 'Backspace') && selection.symbols.length > 0) {
      e.preventDefault();
      removeSelected();
    }
  };
  const togglePerf = () => {
    setPerf((p) => {
      storageSet(WATCHLIST_PERF_KEY, p ? '0' : '1');
      return !p;
    });
  };
  const newFolder = () => setEditing(AssetStore.getState().createFolder(t('explorer.watchlist.newFolderName'), null));
  const selected = new Set(selection.symbols);
  const showPerf = perf && items.length >= 2;

  return (
    <section className={`vx-watchlist${root.over ? ' vx-drop' : ''}`} style={{ height: collapsed ? undefined : height }} aria-label={t('explorer.watchlist.title')} {...root.handlers}>
      {!collapsed && (
        <div
          className="vx-resize"
          role="separator"
          aria-orientation="horizontal"
          aria-label={t('explorer.watchlist.resize')}
          aria-valuenow={Math.round(height)}
          aria-valuemin={MIN_HEIGHT}
          aria-valuemax={Math.round(window.innerHeight * MAX_HEIGHT_SHARE)}
          tabIndex={0}
          onPointerDown={startResize}
        />
      )}
      <div className="vx-watchlist-head">
        <button type="button" className="vx-watchlist-title" aria-expanded={!collapsed} onClick={() => setCollapsed((c) => !c)}>
          {t('explorer.watchlist.title')}
          <span className="vx-count">{items.length}</span>
        </button>
        {items.length >= 2 && (
          <button
            type="button"
            className={`vx-icon-btn${perf ? ' vx-on' : ''}`}
            aria-pressed={perf}
            title={t(perf ? 'explorer.watchlist.hidePerf' : 'explorer.watchlist.showPerf')}
            aria-label={t(perf ? 'explorer.watchlist.hidePerf' : 'explorer.watchlist.showPerf')}
            onClick={togglePerf}
          >
            <ChartColumn aria-hidden="true" />
          </button>
        )}
        <button type="button" className="vx-icon-btn" title={t('explorer.watchlist.newFolder')} aria-label={t('explorer.watchlist.newFolder')} onClick={newFolder}>
          <FolderPlus aria-hidden="true" />
        </button>
      </div>
      {selection.symbols.length > 0 && (
        <div className="vx-selection-bar">
          <span>{t('explorer.watchlist.selected', { n: String(selection.symbols.length) })}</span>
          <button type="button" className="vx-btn" title={t('explorer.watchlist.analyzeTooltip')} onClick={analyzeSelected}>
            <Sparkles aria-hidden="true" className="vx-inline-icon" />
            {t('explorer.watchlist.analyze')}
          </button>
          <button type="button" className="vx-btn" title={t('explorer.watchlist.removeTooltip')} onClick={removeSelected}>
            <Trash2 aria-hidden="true" className="vx-inline-icon" />
            {t('explorer.watchlist.remove')}
          </button>
          <button type="button" className="vx-icon-btn" title={t('explorer.watchlist.clearSelection')} aria-label={t('explorer.watchlist.clearSelection')} onClick={clear}>
            <X aria-hidden="true" />
          </button>
        </div>
      )}
      {!collapsed && (
        <div className="vx-watchlist-body" ref={scroller} tabIndex={0} role="region" aria-label={t('explorer.watchlist.body')} onKeyDown={onKeyDown} data-testid="watchlist-body">
          {items.length === 0 && folders.length === 0 && (
            <p className="vx-empty">{t(flags.isTouch ? 'explorer.watchlist.emptyHintTouch' : 'explorer.watchlist.emptyHint')}</p>
          )}
          <div className="vx-virtual" style={{ height: virtualize ? virtual.getTotalSize() : rows.length * ROW_HEIGHT }}>
            {(virtualize ? virtual.getVirtualItems() : rows.map((_, index) => ({ index, start: index * ROW_HEIGHT }))).map((v) => {
              const row = rows[v.index];
              return (
                <div key={row.key} className="vx-virtual-row" style={{ transform: `translateY(${v.start}px)`, height: ROW_HEIGHT }}>
                  {row.kind === 'folder' ? (
                    <FolderRow folder={row.folder} depth={row.depth} count={row.count} editing={editing === row.folder.id} onEdit={setEditing} items={items} folders={folders} />
                  ) : (
                    <ItemRow asset={row.asset} depth={row.depth} folderId={row.folderId} selected={selected.has(row.asset.symbol)} hasFolders={folders.length > 0} onSelect={onSelect} />
                  )}
                </div>
              );
            })}
          </div>
          {showPerf && <PerfTable items={items} />}
        </div>
      )}
    </section>
  );
}
