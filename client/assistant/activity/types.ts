// Shapes of the AI activity feed: what the analyst read and what it decided.

export type ActivityStatus = 'running' | 'done' | 'vetoed' | 'failed';
export type ActivityKind = 'reading' | 'decision';
export type DecisionAction = 'BUY' | 'SELL' | 'HOLD' | 'SKIP' | 'VETOED';

export type ToolCategory =
  | 'PRICE'
  | 'TECHNICALS'
  | 'FUNDAMENTALS'
  | 'EARNINGS'
  | 'NEWS'
  | 'OPTIONS_FLOW'
  | 'DARK_POOLS'
  | 'INSIDERS'
  | 'CONGRESS'
  | 'SEC'
  | 'MACRO'
  | 'SCREEN'
  | 'PORTFOLIO'
  | 'GENERIC';

export const ACTIVITY_ICONS = [
  'activity',
  'chart-line',
  'file-text',
  'calendar',
  'newspaper',
  'layers',
  'eye-off',
  'user-check',
  'landmark',
  'folder',
  'globe',
  'filter',
  'briefcase',
  'flag',
  'search',
] as const;
export type ActivityIcon = (typeof ACTIVITY_ICONS)[number];

export interface DecisionSignal {
  name: string;
  value: string;
  source?: string;
}

export interface ActivityDetail {
  stanceLabel?: string;
  action?: DecisionAction | string;
  thesis?: string;
  signals?: DecisionSignal[];
  riskFactors?: string[];
  guardFailures?: string[];
}

export interface ActivityItem {
  id: string;
  source: string;
  kind: ActivityKind | string;
  /** The service may send categories and icons this build does not know; they draw as generic. */
  category: ToolCategory | string;
  icon: ActivityIcon | string;
  ticker?: string;
  verb: string;
  status: ActivityStatus;
  occurredAt: string;
  seen?: boolean;
  toolCallId?: string;
  detail?: ActivityDetail;
  outputPreview?: string;
}

export interface ActivityPage {
  items: ActivityItem[];
  nextCursor: string | null;
}
