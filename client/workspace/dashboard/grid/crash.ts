// What the crash frame shows and sends: the failure's message, and the issue-tracker address
// with a prefilled report.
import build from '../../../../config/build.json';

/** Used when the build configuration names no tracker of its own. */
export const DEFAULT_ISSUE_TRACKER_URL = 'https://issues.veko.example/veko-terminal/issues/new';

export function issueTrackerUrl(): string {
  const v = (build as Record<string, unknown>).issueTrackerUrl;
  return typeof v === 'string' && /^https:\/\//.test(v) ? v : DEFAULT_ISSUE_TRACKER_URL;
}

/** The message of a thrown value; values that are not errors are named as such. */
export function failureMessage(thrown: unknown): string {
  if (thrown instanceof Error) return thrown.message;
  let json: string | undefined;
  try {
    json = JSON.stringify(thrown);
  } catch {
    json = undefined;
  }
  return `Non-Error thrown: ${json ?? String(thrown)}`;
}

export function failureStack(thrown: unknown): string {
  return thrown instanceof Error && typeof thrown.stack === 'string' ? thrown.stack : '';
}

/** At most `max` characters, the last kept one replaced by an ellipsis when cut. */
export function cutWithEllipsis(text: string, max: number): string {
  return text.length > max ? `${text.slice(0, max - 1)}…` : text;
}

export interface CrashReport {
  title: string;
  message: string;
  stack: string;
  componentStack: string;
  userAgent: string;
}

export function reportBody(r: CrashReport): string {
  const message = r.message || 'unknown';
  const section = (name: string, text: string) =>
    ['<details>', `<summary>${name}</summary>`, '', '```', text, '```', '</details>'].join('\n');
  return [
    `**Widget:** \`${r.title}\``,
    `**Error:** \`${message}\``,
    `**User-Agent:** ${r.userAgent}`,
    '',
    section('Stack', r.stack ? r.stack.slice(0, 4000) : '(no stack)'),
    '',
    section('Component stack', r.componentStack ? r.componentStack.slice(0, 2000) : '(no component stack)'),
  ].join('\n');
}

export function reportUrl(r: CrashReport, base: string = issueTrackerUrl()): string {
  const url = new URL(base);
  url.searchParams.set('title', `[dashboard] Widget "${r.title}" crashed: ${(r.message || 'unknown').slice(0, 80)}`);
  url.searchParams.set('labels', 'bug,dashboard');
  url.searchParams.set('body', reportBody(r));
  return url.href;
}
