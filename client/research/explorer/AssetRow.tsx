// One asset of the search results or the Top Movers: click opens its tab, drag carries it,
// right-click offers open, analyze, add and copy.
import type { DragEvent, MouseEvent } from 'react';
import { useStore } from 'zustand';
import { useTranslate } from '../../core/i18n/useLanguage';
import type { AssetRef } from '../../shared/asset/assetRef';
import { AssetStore } from '../../watchlists';
import { analyzeWithAI, copySymbol, openAsset } from './actions';
import type { MenuEntry } from './ContextMenu';
import { useOpenMenu } from './context';
import { startAssetDrag } from './drag';
import { changeTone, dayChange, plainPrice, rowBadges } from './format';

type Translate = ReturnType<typeof useTranslate>;

/** The menu entries every asset row starts with: open its tab, ask the analyst about it. */
export function assetMenuHead(t: Translate, asset: AssetRef): MenuEntry[] {
  return [
    { kind: 'item', label: t('explorer.menu.open'), onSelect: () => openAsset(asset) },
    { kind: 'item', label: t('explorer.menu.analyze'), onSelect: () => analyzeWithAI([asset]) },
    { kind: 'separator' },
  ];
}

export function useAssetMenu() {
  const t = useTranslate();
  const openMenu = useOpenMenu();
  return (e: MouseEvent, asset: AssetRef) => {
    e.preventDefault();
    const inList = AssetStore.getState().watchlist.some((a) => a.symbol === asset.symbol);
    openMenu({
      x: e.clientX,
      y: e.clientY,
      label: t('explorer.menu.label', { symbol: asset.symbol }),
      entries: [
        ...assetMenuHead(t, asset),
        inList
          ? { kind: 'item', label: t('explorer.menu.inWatchlist'), onSelect: () => {}, disabled: true }
          : { kind: 'item', label: t('explorer.menu.add'), onSelect: () => AssetStore.getState().addToWatchlist(asset) },
        { kind: 'separator' },
        { kind: 'item', label: t('explorer.menu.copy'), onSelect: () => copySymbol(asset.symbol) },
      ],
    });
  };
}

interface Props {
  asset: AssetRef;
  showPrice: boolean;
  id?: string;
  active?: boolean;
  role?: 'option';
}

export function AssetRow({ asset, showPrice, id, active, role }: Props) {
  const t = useTranslate();
  const onMenu = useAssetMenu();
  const inList = useStore(AssetStore, (s) => s.watchlist.some((a) => a.symbol === asset.symbol));
  const priced = showPrice && typeof asset.price === 'number' && Number.isFinite(asset.price);
  const tone = changeTone(asset.changePercent);
  const body = (
    <>
      <span className="vx-row-main">
        <span className="vx-symbol">{asset.symbol}</span>
        <span className="vx-name">{asset.name}</span>
      </span>
      {priced ? (
        <span className="vx-row-side">
          <span className="vx-price">{plainPrice(asset.price)}</span>
          <span className={`vx-change vx-${tone}`}>{dayChange(asset.changePercent)}</span>
        </span>
      ) : (
        <span className="vx-row-side vx-badges">
          {rowBadges(asset).map((b) => (
            <span
              key={b.kind}
              className={`vx-badge vx-badge-${b.kind}`}
              title={
                b.kind === 'exchange'
                  ? t('explorer.row.exchange', { exchange: asset.exchange ?? '' })
                  : b.kind === 'currency'
                    ? t('explorer.row.quotedIn', { currency: b.text })
                    : undefined
              }
            >
              {b.text}
            </span>
          ))}
        </span>
      )}
    </>
  );
  const common = {
    className: `vx-asset-row${active ? ' vx-active' : ''}${inList ? ' vx-in-list' : ''}`,
    title: t('explorer.row.tooltip', { symbol: asset.symbol, name: asset.name }),
    draggable: true,
    onDragStart: (e: DragEvent) => startAssetDrag(e, asset),
    onContextMenu: (e: MouseEvent) => onMenu(e, asset),
    'data-symbol': asset.symbol,
  };
  if (role === 'option') {
    // A search result: chosen with the mouse or from the search box's keyboard path.
    return (
      <li {...common} id={id} role="option" aria-selected={!!active} onClick={() => openAsset(asset)}>
        {body}
      </li>
    );
  }
  return (
    <li>
      <button type="button" {...common} onClick={() => openAsset(asset)}>
        {body}
      </button>
    </li>
  );
}
