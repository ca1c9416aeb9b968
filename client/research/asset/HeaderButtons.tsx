// The header's pin and watchlist buttons.
import { FolderPlus, Pin, PinOff, Star, Check, Trash2 } from 'lucide-react';
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { useStore } from 'zustand';
import { PinStore } from '../../assistant';
import { showToast as toast } from '../../core/events/appEvents';
import { useTranslate } from '../../core/i18n/useLanguage';
import { translate } from '../../core/i18n/translate';
import { AssetStore } from '../../watchlists';
import type { WatchlistFolder } from '../../watchlists';
import type { TabAsset } from './types';
import { useDismiss } from '../../shared/ui/useDismiss';

export const chartPinId = (symbol: string) => `asset-chart:${symbol}`;

export function togglePin(asset: TabAsset): void {
  const id = chartPinId(asset.symbol);
  const store = PinStore.getState();
  if (store.pins.some((p) => p.id === id)) {
    store.removePin(id);
    toast('info', translate('assetPanel.pin.unpinned', { symbol: asset.symbol }));
    return;
  }
  const added = store.addPin({ id, title: `${asset.symbol} chart`, kind: 'chart', payload: { symbol: asset.symbol, type: asset.type } });
  if (added) toast('success', translate('assetPanel.pin.pinned', { symbol: asset.symbol }));
}

export function PinButton({ asset }: { asset: TabAsset }) {
  const t = useTranslate();
  const pinned = useStore(PinStore, (s) => s.pins.some((p) => p.id === chartPinId(asset.symbol)));
  const label = t(pinned ? 'assetPanel.pin.remove' : 'assetPanel.pin.add');
  return (
    <button type="button" className={`vap-icon-btn${pinned ? ' vap-on' : ''}`} title={label} aria-label={label} aria-pressed={pinned} onClick={() => togglePin(asset)}>
      {pinned ? <PinOff aria-hidden="true" /> : <Pin aria-hidden="true" />}
    </button>
  );
}

/** Folders as a depth-first list under their parents. */
export function folderRows(folders: readonly WatchlistFolder[]): { folder: WatchlistFolder; depth: number }[] {
  const out: { folder: WatchlistFolder; depth: number }[] = [];
  const ids = new Set(folders.map((f) => f.id));
  const walk = (parent: string | null, depth: number, seen: Set<string>) => {
    for (const f of folders) {
      const p = f.parentId && ids.has(f.parentId) ? f.parentId : null;
      if (p !== parent || seen.has(f.id)) continue;
      seen.add(f.id);
      out.push({ folder: f, depth });
      walk(f.id, depth + 1, seen);
    }
  };
  walk(null, 0, new Set());
  return out;
}

export function WatchlistButton({ asset }: { asset: TabAsset }) {
  const t = useTranslate();
  const inList = useStore(AssetStore, (s) => s.watchlist.some((a) => a.symbol.toUpperCase() === asset.symbol.toUpperCase()));
  const folders = useStore(AssetStore, (s) => s.folders);
  const [open, setOpen] = useState(false);
  const [naming, setNaming] = useState(false);
  const [name, setName] = useState('');
  const box = useRef<HTMLDivElement>(null);

  useDismiss(open, box, () => setOpen(false));

  useEffect(() => {
    if (!inList) setOpen(false);
  }, [inList]);

  const click = () => {
    if (!inList) {
      AssetStore.getState().addToWatchlist({ symbol: asset.symbol, name: asset.name, type: asset.type, exchange: asset.exchange, currency: asset.currency });
      return;
    }
    setOpen((o) => !o);
    setNaming(false);
  };

  const onNameKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Escape') {
      e.stopPropagation();
      setNaming(false);
      setName('');
    } else if (e.key === 'Enter') {
      const text = name.trim();
      if (!text) return;
      const store = AssetStore.getState();
      const id = store.createFolder(text, null);
      store.addToFolder(id, asset.symbol);
      setNaming(false);
      setName('');
    }
  };

  const label = t(inList ? 'assetPanel.watchlist.folders' : 'assetPanel.watchlist.add');
  const symbol = asset.symbol.toUpperCase();
  return (
    <div className="vap-menu-anchor" ref={box}>
      <button
        type="button"
        className={`vap-icon-btn${inList ? ' vap-on' : ''}`}
        title={label}
        aria-label={label}
        aria-haspopup={inList ? 'true' : undefined}
        aria-expanded={inList ? open : undefined}
        onClick={click}
      >
        <Star aria-hidden="true" fill={inList ? 'currentColor' : 'none'} />
      </button>
      {open && (
        <div className="vap-menu" role="group" aria-label={t('assetPanel.watchlist.saveTo')}>
          <div className="vap-menu-head">{t('assetPanel.watchlist.saveTo')}</div>
          {folders.length === 0 && <div className="vap-menu-empty">{t('assetPanel.watchlist.none')}</div>}
          {folderRows(folders).map(({ folder, depth }) => {
            const has = folder.items.some((s) => s.toUpperCase() === symbol);
            return (
              <button
                key={folder.id}
                type="button"
                className="vap-menu-item"
                style={{ paddingLeft: 12 + 14 * depth }}
                aria-pressed={has}
                onClick={() => {
                  const store = AssetStore.getState();
                  if (has) store.removeFromFolder(folder.id, asset.symbol);
                  else store.addToFolder(folder.id, asset.symbol);
                }}
              >
                <span className="vap-check">{has && <Check aria-hidden="true" />}</span>
                {folder.name}
              </button>
            );
          })}
          {naming ? (
            <input
              className="vap-menu-input"
              autoFocus
              value={name}
              placeholder={t('assetPanel.watchlist.folderName')}
              aria-label={t('assetPanel.watchlist.folderName')}
              onChange={(e) => setName(e.target.value)}
              onKeyDown={onNameKey}
            />
          ) : (
            <button type="button" className="vap-menu-item" onClick={() => setNaming(true)}>
              <FolderPlus aria-hidden="true" />
              {t('assetPanel.watchlist.newFolder')}
            </button>
          )}
          <button
            type="button"
            className="vap-menu-item vap-danger"
            onClick={() => {
              AssetStore.getState().removeFromWatchlist(asset.symbol);
              setOpen(false);
            }}
          >
            <Trash2 aria-hidden="true" />
            {t('assetPanel.watchlist.remove')}
          </button>
        </div>
      )}
    </div>
  );
}
