// Workspace icons by name; older records may hold an emoji instead.
import { Bitcoin, Briefcase, Building2, ChartBar, Flag, Fuel, Globe, Landmark, Layers, TrendingUp, Zap, type LucideIcon } from 'lucide-react';

export const WORKSPACE_ICONS = {
  Globe,
  Bitcoin,
  Flag,
  ChartBar,
  TrendingUp,
  Briefcase,
  Landmark,
  Building2,
  Fuel,
  Zap,
  Layers,
} as const satisfies Record<string, LucideIcon>;

export type WorkspaceIconName = keyof typeof WORKSPACE_ICONS;
export const ICON_NAMES = Object.keys(WORKSPACE_ICONS) as WorkspaceIconName[];

const EMOJI: Record<string, WorkspaceIconName> = {
  '🌍': 'Globe',
  '🌎': 'Globe',
  '🌏': 'Globe',
  '₿': 'Bitcoin',
  '🇪🇸': 'Flag',
  '🇺🇸': 'Flag',
  '📊': 'ChartBar',
  '📈': 'TrendingUp',
  '💼': 'Briefcase',
  '🏦': 'Landmark',
  '🛢️': 'Fuel',
  '🛢': 'Fuel',
  '⚡': 'Zap',
};

/** The icon a stored value stands for; missing or unknown values show as Layers. */
export function iconName(stored: string | undefined): WorkspaceIconName {
  if (!stored) return 'Layers';
  if (Object.hasOwn(WORKSPACE_ICONS, stored)) return stored as WorkspaceIconName;
  return EMOJI[stored.trim()] ?? 'Layers';
}

export function WorkspaceIcon({ icon, size = 14 }: { icon: string | undefined; size?: number }) {
  const Icon = WORKSPACE_ICONS[iconName(icon)];
  return <Icon aria-hidden="true" width={size} height={size} />;
}
