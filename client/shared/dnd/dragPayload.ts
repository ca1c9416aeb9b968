// In-app drags of assets and folders. Readers ignore anything malformed.
import { isAssetType, type AssetType } from '../asset/assetRef';

export const ASSET_DRAG_TYPE = 'application/veko-asset';
export const FOLDER_MOVE_DRAG_TYPE = 'application/veko-folder-move';
export const FOLDER_DRAG_TYPE = 'application/veko-folder';

export interface DraggedAsset {
  symbol: string;
  type: AssetType;
  name: string;
}
export interface DraggedFolder {
  name: string;
  assets: DraggedAsset[];
}

type DataWriter = Pick<DataTransfer, 'setData'> & { effectAllowed?: DataTransfer['effectAllowed'] };
type DataReader = Pick<DataTransfer, 'getData'> & { types?: ReadonlyArray<string> };

function parse(text: string | null | undefined): unknown {
  if (!text) return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

function toAsset(v: unknown): DraggedAsset | null {
  if (!v || typeof v !== 'object') return null;
  const { symbol, type, name } = v as Record<string, unknown>;
  if (typeof symbol !== 'string' || !symbol.trim() || !isAssetType(type)) return null;
  return { symbol, type, name: typeof name === 'string' && name ? name : symbol };
}

function slim(a: DraggedAsset): DraggedAsset {
  return { symbol: a.symbol, type: a.type, name: a.name };
}

export function setAssetDrag(dt: DataWriter, asset: DraggedAsset): void {
  dt.setData(ASSET_DRAG_TYPE, JSON.stringify(slim(asset)));
  dt.effectAllowed = 'copyMove';
}

/** A folder drag carries the move id, the folder's assets (de-duplicated) and its first asset. */
export function setFolderDrag(dt: DataWriter, folderId: string, folder: DraggedFolder): void {
  const seen = new Set<string>();
  const assets: DraggedAsset[] = [];
  for (const a of folder.assets) {
    if (seen.has(a.symbol)) continue;
    seen.add(a.symbol);
    assets.push(slim(a));
  }
  dt.setData(FOLDER_MOVE_DRAG_TYPE, JSON.stringify({ folderId }));
  dt.setData(FOLDER_DRAG_TYPE, JSON.stringify({ name: folder.name, assets }));
  if (assets.length > 0) dt.setData(ASSET_DRAG_TYPE, JSON.stringify(assets[0]));
  dt.effectAllowed = 'copyMove';
}

function read(dt: DataReader, type: string): unknown {
  try {
    return parse(dt.getData(type));
  } catch {
    return null;
  }
}

export function readAssetDrag(dt: DataReader): DraggedAsset | null {
  return toAsset(read(dt, ASSET_DRAG_TYPE));
}

export function readFolderMoveDrag(dt: DataReader): string | null {
  const v = read(dt, FOLDER_MOVE_DRAG_TYPE);
  if (!v || typeof v !== 'object') return null;
  const id = (v as Record<string, unknown>).folderId;
  return typeof id === 'string' && id ? id : null;
}

export function readFolderDrag(dt: DataReader): DraggedFolder | null {
  const v = read(dt, FOLDER_DRAG_TYPE);
  if (!v || typeof v !== 'object') return null;
  const { name, assets } = v as Record<string, unknown>;
  if (typeof name !== 'string' || !Array.isArray(assets)) return null;
  return { name, assets: assets.map(toAsset).filter((a): a is DraggedAsset => a !== null) };
}

/** Which kind of drag is running, from the advertised types (data is unreadable during dragover). */
export function dragKind(dt: DataReader): 'folder' | 'asset' | null {
  const types = dt.types ?? [];
  if (types.includes(FOLDER_MOVE_DRAG_TYPE) || types.includes(FOLDER_DRAG_TYPE)) return 'folder';
  if (types.includes(ASSET_DRAG_TYPE)) return 'asset';
  return null;
}
