// The Explorer's drags and drop targets. Our drags carry the formats every drop target of the
// program reads and set the drag-in-progress flag; targets count enter and leave events so
// passing over children does not flicker, and all highlights go when any drag ends.
import { useEffect, useRef, useState, type DragEvent } from 'react';
import type { AssetRef } from '../../shared/asset/assetRef';
import { dragKind, readAssetDrag, readFolderMoveDrag, setAssetDrag, setFolderDrag } from '../../shared/dnd/dragPayload';
import { clearDragInProgress, dragInProgress, setDragInProgress } from '../../shared/dnd/dragFlag';

const slim = (a: AssetRef) => ({ symbol: a.symbol, type: a.type, name: a.name || a.symbol });

export function startAssetDrag(e: DragEvent, asset: AssetRef): void {
  setAssetDrag(e.dataTransfer, slim(asset));
  setDragInProgress('asset');
}

export function startFolderDrag(e: DragEvent, folderId: string, name: string, assets: AssetRef[]): void {
  setFolderDrag(e.dataTransfer, folderId, { name, assets: assets.map(slim) });
  setDragInProgress('folder');
}

export type Dropped = { kind: 'folder-move'; folderId: string } | { kind: 'asset'; asset: { symbol: string; type: AssetRef['type']; name: string } };

/** What a drop carries: a folder move wins over the asset a folder drag also carries. */
export function readDrop(dt: DataTransfer): Dropped | null {
  const folderId = readFolderMoveDrag(dt);
  if (folderId) return { kind: 'folder-move', folderId };
  if (dragKind(dt) === 'folder') return null;
  const asset = readAssetDrag(dt);
  return asset ? { kind: 'asset', asset } : null;
}

// Every target registers its reset; any drag end or drop in the window clears them all.
const resets = new Set<() => void>();
let installed = false;
function installReset(): void {
  if (installed || typeof document === 'undefined') return;
  installed = true;
  const all = () => {
    for (const r of [...resets]) r();
  };
  document.addEventListener('dragend', all, true);
  document.addEventListener('drop', () => setTimeout(all, 0), true);
}

/**
 * A drop target. `nested` targets (folders) keep their events from the enclosing section, so
 * the innermost target takes the drop and only it is highlighted.
 */
export function useDropTarget(onDrop: (d: Dropped) => void, nested = false) {
  const [over, setOver] = useState(false);
  const depth = useRef(0);
  const drop = useRef(onDrop);
  drop.current = onDrop;
  useEffect(() => {
    installReset();
    const reset = () => {
      depth.current = 0;
      setOver(false);
    };
    resets.add(reset);
    return () => {
      resets.delete(reset);
    };
  }, []);
  const ours = (e: DragEvent) => dragInProgress() !== null && dragKind(e.dataTransfer) !== null;
  const stop = (e: DragEvent) => {
    if (nested) e.stopPropagation();
  };
  return {
    over,
    handlers: {
      onDragEnter(e: DragEvent) {
        if (!ours(e)) return;
        stop(e);
        e.preventDefault();
        depth.current += 1;
        setOver(true);
      },
      onDragOver(e: DragEvent) {
        if (!ours(e)) return;
        stop(e);
        e.preventDefault();
        e.dataTransfer.dropEffect = dragInProgress() === 'folder' ? 'move' : 'copy';
      },
      onDragLeave(e: DragEvent) {
        if (!ours(e)) return;
        stop(e);
        depth.current = Math.max(0, depth.current - 1);
        if (depth.current === 0) setOver(false);
      },
      onDrop(e: DragEvent) {
        if (!ours(e)) return;
        stop(e);
        e.preventDefault();
        depth.current = 0;
        setOver(false);
        const d = readDrop(e.dataTransfer);
        clearDragInProgress();
        if (d) drop.current(d);
      },
    },
  };
}
