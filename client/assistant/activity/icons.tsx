// The rail's category and status icons.
import {
  Activity,
  Briefcase,
  Calendar,
  ChartLine,
  Check,
  EyeOff,
  FileText,
  Filter,
  Flag,
  Folder,
  Globe,
  Landmark,
  Layers,
  LoaderCircle,
  Newspaper,
  Search,
  TriangleAlert,
  UserCheck,
  X,
  type LucideIcon,
} from 'lucide-react';
import { iconName } from './categories';
import type { ActivityIcon, ActivityStatus } from './types';

const CATEGORY: Record<ActivityIcon, LucideIcon> = {
  activity: Activity,
  'chart-line': ChartLine,
  'file-text': FileText,
  calendar: Calendar,
  newspaper: Newspaper,
  layers: Layers,
  'eye-off': EyeOff,
  'user-check': UserCheck,
  landmark: Landmark,
  folder: Folder,
  globe: Globe,
  filter: Filter,
  briefcase: Briefcase,
  flag: Flag,
  search: Search,
};

export function CategoryIcon({ icon }: { icon: string }) {
  const name = iconName(icon);
  const Glyph = CATEGORY[name];
  return <Glyph size={14} aria-hidden="true" data-icon={name} className="va-cat-icon" />;
}

const STATUS: Record<ActivityStatus, LucideIcon> = { running: LoaderCircle, done: Check, vetoed: TriangleAlert, failed: X };

export function StatusIcon({ status, label }: { status: ActivityStatus; label: string }) {
  const Glyph = STATUS[status];
  return (
    <span className={`va-status va-status-${status}`} data-status={status}>
      <Glyph size={12} aria-hidden="true" />
      <span className="va-sr-only">{label}</span>
    </span>
  );
}
