// What a pin is: the assistant makes pins from answers, the dashboard draws them as widgets.

export type PinKind = 'chart' | 'table' | 'json';
export const PIN_KINDS: readonly PinKind[] = ['chart', 'table', 'json'];

export interface DashboardPin {
  id: string;
  title: string;
  kind: PinKind;
  payload: unknown;
  createdAt: number;
  sourceMessageId?: string;
  sourceToolName?: string;
}

export interface NewPin {
  title: string;
  kind: PinKind;
  payload: unknown;
  id?: string;
  createdAt?: number;
  sourceMessageId?: string;
  sourceToolName?: string;
}
