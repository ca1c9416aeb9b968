// Widgets the user hid, remembered per layout owner so the append rule does not bring them back
// at the next start or workspace switch. Showing a widget or resetting the layout forgets them.
import { DASHBOARD_HIDDEN_KEY } from '../../../core/persist/keys';
import { storageGetJson, storageSetJson } from '../../../core/persist/localStore';

/** The owner of the layout: the active workspace's id, or "default" when none is active. */
export type LayoutOwner = string;
export const DEFAULT_OWNER: LayoutOwner = 'default';

function readAll(): Record<string, string[]> {
  const raw = storageGetJson<unknown>(DASHBOARD_HIDDEN_KEY, {});
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return {};
  const out: Record<string, string[]> = {};
  for (const [owner, ids] of Object.entries(raw as Record<string, unknown>)) {
    if (Array.isArray(ids)) out[owner] = ids.filter((v): v is string => typeof v === 'string');
  }
  return out;
}

export function readHidden(owner: LayoutOwner): Set<string> {
  return new Set(readAll()[owner] ?? []);
}

export function writeHidden(owner: LayoutOwner, ids: ReadonlySet<string>): void {
  const all = readAll();
  if (ids.size) all[owner] = [...ids];
  else delete all[owner];
  storageSetJson(DASHBOARD_HIDDEN_KEY, all);
}

export function addHidden(owner: LayoutOwner, id: string): void {
  const ids = readHidden(owner);
  if (ids.has(id)) return;
  ids.add(id);
  writeHidden(owner, ids);
}

export function removeHidden(owner: LayoutOwner, id: string): void {
  const ids = readHidden(owner);
  if (!ids.delete(id)) return;
  writeHidden(owner, ids);
}

/** Forgets every hidden id of an owner (layout reset, a template applied, a workspace deleted). */
export function clearHidden(owner: LayoutOwner): void {
  writeHidden(owner, new Set());
}
