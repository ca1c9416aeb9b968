// The rows of the watchlist body: folders (a tree indented 12 px per level) and items.
import { useEffect, useRef, useState, type DragEvent, type MouseEvent } from 'react';
import { ChevronDown, ChevronRight, Folder, FolderInput, FolderOpen, FolderPlus, Trash2, X } from 'lucide-react';
import { useTranslate } from '../../core/i18n/useLanguage';
import { flags } from '../../core/platform';
import type { AssetRef } from '../../shared/asset/assetRef';
import type { WatchlistFolder } from '../../watchlists';
import { AssetStore } from '../../watchlists';
import { copySymbol, openAsset } from './actions';
import { assetMenuHead } from './AssetRow';
import { useOpenMenu } from './context';
import { startAssetDrag, startFolderDrag, useDropTarget, type Dropped } from './drag';
import { changeTone, dayChange, watchlistPrice } from './format';
import { folderAssets, pickerFolders } from './tree';
import { useDismiss } from '../../shared/ui/useDismiss';

export const ROW_HEIGHT = 28;
export const INDENT = 12;

/** A drop into a folder: a folder moves under it (cycles refused); an asset is added and filed. */
export function dropIntoFolder(folderId: string, d: Dropped): void {
  const s = AssetStore.getState();
  if (d.kind === 'folder-move') {
    if (d.folderId !== folderId) s.moveFolder(d.folderId, folderId);
    return;
  }
  s.addToWatchlist({ symbol: d.asset.symbol, type: d.asset.type, name: d.asset.name || d.asset.symbol });
  s.addToFolder(folderId, d.asset.symbol);
}

export function dropAtRoot(d: Dropped): void {
  const s = AssetStore.getState();
  if (d.kind === 'folder-move') s.moveFolder(d.folderId, null);
  else s.addToWatchlist({ symbol: d.asset.symbol, type: d.asset.type, name: d.asset.name || d.asset.symbol });
}

interface FolderRowProps {
  folder: WatchlistFolder;
  depth: number;
  count: number;
  editing: boolean;
  onEdit: (id: string | null) => void;
  items: AssetRef[];
  folders: WatchlistFolder[];
}

export function FolderRow({ folder, depth, count, editing, onEdit, items, folders }: FolderRowProps) {
  const t = useTranslate();
  const { over, handlers } = useDropTarget((d) => dropIntoFolder(folder.id, d), true);
  const Chevron = folder.expanded ? ChevronDown : ChevronRight;
  const Icon = folder.expanded ? FolderOpen : Folder;
  const finish = useRef(false);
  const commit = (text: string) => {
    if (finish.current) return;
    finish.current = true;
    const name = text.trim();
    if (name) AssetStore.getState().renameFolder(folder.id, name);
    onEdit(null);
  };
  useEffect(() => {
    if (editing) finish.current = false;
  }, [editing]);
  return (
    <div
      className={`vx-tree-row vx-folder${over ? ' vx-drop' : ''}${flags.isTouch ? ' vx-touch' : ''}`}
      style={{ paddingLeft: 4 + depth * INDENT }}
      data-folder-id={folder.id}
      {...handlers}
    >
      <button
        type="button"
        className="vx-folder-toggle"
        draggable={!editing}
        onDragStart={(e: DragEvent) => {
          if (editing) return e.preventDefault();
          startFolderDrag(e, folder.id, folder.name, folderAssets(folders, items, folder.id));
        }}
        aria-expanded={folder.expanded}
        onClick={() => !editing && AssetStore.getState().toggleFolder(folder.id)}
        onDoubleClick={() => onEdit(folder.id)}
      >
        <Chevron className="vx-chevron" aria-hidden="true" />
        <Icon className="vx-folder-icon" aria-hidden="true" />
        {!editing && <span className="vx-folder-name">{folder.name}</span>}
        {!editing && <span className="vx-count">{count}</span>}
      </button>
      {editing && (
        <input
          autoFocus
          type="text"
          className="vx-folder-input"
          aria-label={t('explorer.folder.nameLabel')}
          defaultValue={folder.name}
          onFocus={(e) => e.currentTarget.select()}
          onBlur={(e) => commit(e.currentTarget.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              commit(e.currentTarget.value);
            } else if (e.key === 'Escape') {
              e.preventDefault();
              e.stopPropagation();
              finish.current = true;
              onEdit(null);
            }
          }}
        />
      )}
      <span className="vx-row-actions">
        <button
          type="button"
          className="vx-icon-btn"
          title={t('explorer.folder.newSubfolder')}
          aria-label={t('explorer.folder.newSubfolder')}
          onClick={() => {
            const s = AssetStore.getState();
            const id = s.createFolder(t('explorer.watchlist.newFolderName'), folder.id);
            if (!folder.expanded) s.toggleFolder(folder.id);
            onEdit(id);
          }}
        >
          <FolderPlus aria-hidden="true" />
        </button>
        <button type="button" className="vx-icon-btn" title={t('explorer.folder.delete')} aria-label={t('explorer.folder.delete')} onClick={() => AssetStore.getState().deleteFolder(folder.id)}>
          <Trash2 aria-hidden="true" />
        </button>
      </span>
    </div>
  );
}

function FolderPicker({ symbol, folderId, onClose }: { symbol: string; folderId: string | null; onClose: () => void }) {
  const t = useTranslate();
  const folders = AssetStore.getState().folders;
  const box = useRef<HTMLDivElement>(null);
  const choices = pickerFolders(folders, folderId);
  useDismiss(true, box, onClose);
  useEffect(() => {
    box.current?.querySelector<HTMLButtonElement>('button')?.focus();
  }, []);
  const choose = (target: string | null) => {
    const s = AssetStore.getState();
    if (folderId) s.removeFromFolder(folderId, symbol);
    if (target) s.addToFolder(target, symbol);
    onClose();
  };
  return (
    <div className="vx-picker" role="dialog" aria-label={t('explorer.item.pickerLabel')} ref={box}>
      {folderId && (
        <button type="button" className="vx-picker-item" onClick={() => choose(null)}>
          {t('explorer.item.removeFromFolder')}
        </button>
      )}
      {choices.map(({ folder, depth }) => (
        <button key={folder.id} type="button" className="vx-picker-item" style={{ paddingLeft: 8 + depth * INDENT }} onClick={() => choose(folder.id)}>
          <Folder aria-hidden="true" className="vx-inline-icon" />
          {folder.name}
        </button>
      ))}
      {choices.length === 0 && !folderId && <p className="vx-empty">{t('explorer.item.noFolders')}</p>}
    </div>
  );
}

interface ItemRowProps {
  asset: AssetRef;
  depth: number;
  folderId: string | null;
  selected: boolean;
  hasFolders: boolean;
  onSelect: (symbol: string, mode: 'range' | 'toggle') => void;
}

export function ItemRow({ asset, depth, folderId, selected, hasFolders, onSelect }: ItemRowProps) {
  const t = useTranslate();
  const openMenu = useOpenMenu();
  const [picking, setPicking] = useState(false);
  // A row inside a folder stands for its folder as a drop target.
  const { over, handlers } = useDropTarget((d) => folderId && dropIntoFolder(folderId, d), true);
  const price = watchlistPrice(asset);
  const tone = changeTone(asset.changePercent);
  const remove = () => {
    const s = AssetStore.getState();
    if (folderId) s.removeFromFolder(folderId, asset.symbol);
    else s.removeFromWatchlist(asset.symbol);
  };
  const onClick = (e: MouseEvent) => {
    if (e.shiftKey) onSelect(asset.symbol, 'range');
    else if (e.ctrlKey || e.metaKey) onSelect(asset.symbol, 'toggle');
    else openAsset(asset);
  };
  const onMenu = (e: MouseEvent) => {
    e.preventDefault();
    openMenu({
      x: e.clientX,
      y: e.clientY,
      label: t('explorer.menu.label', { symbol: asset.symbol }),
      entries: [
        ...assetMenuHead(t, asset),
        { kind: 'item', label: t('explorer.menu.copy'), onSelect: () => copySymbol(asset.symbol) },
        { kind: 'separator' },
        {
          kind: 'item',
          label: t(folderId ? 'explorer.menu.removeFromFolder' : 'explorer.menu.removeFromWatchlist'),
          onSelect: remove,
          destructive: true,
        },
      ],
    });
  };
  return (
    <div
      className={`vx-tree-row vx-item${selected ? ' vx-selected' : ''}${over ? ' vx-drop' : ''}${flags.isTouch ? ' vx-touch' : ''}`}
      style={{ paddingLeft: 4 + depth * INDENT }}
      data-symbol={asset.symbol}
      data-selected={selected ? 'true' : undefined}
      {...(folderId ? handlers : {})}
    >
      <button
        type="button"
        className="vx-item-main"
        title={t('explorer.row.tooltip', { symbol: asset.symbol, name: asset.name })}
        draggable
        onDragStart={(e: DragEvent) => startAssetDrag(e, asset)}
        onClick={onClick}
        onContextMenu={onMenu}
      >
        <span className="vx-symbol">{asset.symbol}</span>
        {price === null ? <span className="vx-placeholder" aria-hidden="true" /> : <span className="vx-price">{price}</span>}
        {typeof asset.changePercent === 'number' ? (
          <span className={`vx-change vx-${tone}`}>{dayChange(asset.changePercent)}</span>
        ) : (
          <span className="vx-placeholder vx-placeholder-short" aria-hidden="true" />
        )}
      </button>
      <span className="vx-row-actions">
        {(hasFolders || folderId) && (
          <button
            type="button"
            className="vx-icon-btn"
            title={t(folderId ? 'explorer.item.moveOrRemove' : 'explorer.item.moveToFolder')}
            aria-label={t(folderId ? 'explorer.item.moveOrRemove' : 'explorer.item.moveToFolder')}
            aria-expanded={picking}
            onClick={() => setPicking((p) => !p)}
          >
            <FolderInput aria-hidden="true" />
          </button>
        )}
        <button type="button" className="vx-icon-btn" title={t('explorer.item.remove', { symbol: asset.symbol })} aria-label={t('explorer.item.remove', { symbol: asset.symbol })} onClick={remove}>
          <X aria-hidden="true" />
        </button>
      </span>
      {picking && <FolderPicker symbol={asset.symbol} folderId={folderId} onClose={() => setPicking(false)} />}
    </div>
  );
}
