// Charts and tool outputs the user pinned from answers; the dashboard shows each as a widget.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { showToast } from '../../core/events/appEvents';
import { registerTexts, translate } from '../../core/i18n';
import { DASHBOARD_PINS_KEY } from '../../core/persist/keys';
import { PIN_KINDS, type DashboardPin, type NewPin } from '../../shared/pins/types';
import { createSafeStorage, type KeyValue, type WriteOutcome } from '../../shared/storage/safeStorage';
import { pinTexts } from './texts';

// The store is read by the dashboard too, which may come up before the chat column: it brings
// its own texts.
registerTexts('pins', pinTexts);

export interface PinState {
  pins: DashboardPin[];
  pinsAddedSinceMount: number;
  /** True when the pin was added and saved; every refusal tells the user once. */
  addPin: (pin: NewPin) => boolean;
  removePin: (id: string) => void;
  clearAll: () => void;
  hasPin: (sourceMessageId: string, sourceToolName?: string) => boolean;
  /** The pin with that source, if any. */
  findPin: (sourceMessageId: string, sourceToolName?: string) => DashboardPin | undefined;
  getActivePins: (ids?: ReadonlySet<string>) => DashboardPin[];
}

export const PIN_PAYLOAD_LIMIT_BYTES = 256 * 1024;

export interface PinStoreDeps {
  storage?: () => KeyValue | null;
  now?: () => number;
}

function defaultStorage(): KeyValue | null {
  try {
    return typeof window === 'undefined' ? null : window.localStorage;
  } catch {
    return null;
  }
}

function isPin(v: unknown): v is DashboardPin {
  if (!v || typeof v !== 'object') return false;
  const p = v as Record<string, unknown>;
  return (
    typeof p.id === 'string' &&
    typeof p.title === 'string' &&
    typeof p.kind === 'string' &&
    (PIN_KINDS as readonly string[]).includes(p.kind) &&
    typeof p.createdAt === 'number'
  );
}

/** The stored list, keeping only well-formed entries; anything unreadable is an empty list. */
export function readStoredPins(raw: string | null): DashboardPin[] {
  if (raw === null) return [];
  try {
    const list: unknown = JSON.parse(raw);
    return Array.isArray(list) ? list.filter(isPin) : [];
  } catch {
    return [];
  }
}

/** UTF-8 size of the payload's JSON text, or null when it has none. */
export function payloadBytes(payload: unknown): number | null {
  let text: string | undefined;
  try {
    text = JSON.stringify(payload);
  } catch {
    return null;
  }
  if (typeof text !== 'string') return null;
  return new TextEncoder().encode(text).length;
}

let counter = 0;

export function createPinStore(deps: PinStoreDeps = {}): StoreApi<PinState> {
  const storage = deps.storage ?? defaultStorage;
  const now = deps.now ?? Date.now;

  // A full storage is not reported here: a refused pin brings its own toast.
  const stored = () => createSafeStorage(storage());
  const load = (): DashboardPin[] => readStoredPins(stored().read(DASHBOARD_PINS_KEY));
  const save = (pins: DashboardPin[]): WriteOutcome => stored().write(DASHBOARD_PINS_KEY, JSON.stringify(pins));

  const sameSource = (p: DashboardPin, messageId: string, tool?: string) =>
    p.sourceMessageId === messageId && (p.sourceToolName ?? undefined) === (tool ?? undefined);

  return createStore<PinState>()((set, get) => ({
    pins: load(),
    pinsAddedSinceMount: 0,

    addPin: (input) => {
      if (input.sourceMessageId !== undefined && get().hasPin(input.sourceMessageId, input.sourceToolName)) return false;
      const bytes = payloadBytes(input.payload);
      if (bytes === null) {
        showToast('error', translate('pins.notSerializable'));
        return false;
      }
      if (bytes > PIN_PAYLOAD_LIMIT_BYTES) {
        showToast('error', translate('pins.tooLarge', { n: PIN_PAYLOAD_LIMIT_BYTES / 1024 }));
        return false;
      }
      const pin: DashboardPin = {
        id: input.id ?? `pin-${now()}-${++counter}`,
        title: input.title,
        kind: input.kind,
        payload: input.payload,
        createdAt: input.createdAt ?? now(),
      };
      if (input.sourceMessageId !== undefined) pin.sourceMessageId = input.sourceMessageId;
      if (input.sourceToolName !== undefined) pin.sourceToolName = input.sourceToolName;
      const before = get().pins;
      const next = [...before, pin];
      const saved = save(next);
      if (saved !== 'saved') {
        // A pin that would be gone after a restart is not a pin: the list stays as it was.
        showToast('error', translate(saved === 'full' ? 'pins.storageFull' : 'pins.notSaved'));
        return false;
      }
      set({ pins: next, pinsAddedSinceMount: get().pinsAddedSinceMount + 1 });
      return true;
    },

    removePin: (id) => {
      const next = get().pins.filter((p) => p.id !== id);
      if (next.length === get().pins.length) return;
      set({ pins: next });
      // A failed save keeps the removal for this run.
      save(next);
    },

    clearAll: () => {
      set({ pins: [] });
      save([]);
    },

    hasPin: (messageId, tool) => get().pins.some((p) => sameSource(p, messageId, tool)),
    findPin: (messageId, tool) => get().pins.find((p) => sameSource(p, messageId, tool)),

    getActivePins: (ids) => (ids ? get().pins.filter((p) => ids.has(p.id)) : get().pins),
  }));
}

export const PinStore = createPinStore();
