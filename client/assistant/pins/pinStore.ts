// Charts and tool outputs the user pinned from answers; the dashboard shows each as a widget.
import { createStore } from 'zustand/vanilla';

export type PinKind = 'chart' | 'table' | 'json';

export interface DashboardPin {
  id: string;
  title: string;
  kind: PinKind;
  payload: unknown;
  createdAt: number;
  sourceMessageId?: string;
  sourceToolName?: string;
}

export interface PinState {
  pins: DashboardPin[];
  pinsAddedSinceMount: number;
  removePin: (id: string) => void;
  getActivePins: (ids?: ReadonlySet<string>) => DashboardPin[];
}

export const PinStore = createStore<PinState>()((_set, get) => ({
  pins: [],
  pinsAddedSinceMount: 0,
  removePin: () => {},
  getActivePins: (ids) => (ids ? get().pins.filter((p) => ids.has(p.id)) : get().pins),
}));
