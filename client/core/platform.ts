// Platform flags and distribution id, computed once from the navigator and window objects.
import { config } from './config';

export interface PlatformFlags {
  isDesktopShell: boolean;
  isWebBuild: boolean;
  isAppStoreBuild: boolean;
  isIOS: boolean;
  isAndroid: boolean;
  isTouch: boolean;
  isMac: boolean;
  isWindows: boolean;
}

export interface PlatformEnv {
  userAgent: string;
  platform: string;
  maxTouchPoints: number;
  hasShellMarker: boolean;
  channel: string;
}

export function computeFlags(env: PlatformEnv): PlatformFlags {
  const ua = env.userAgent;
  const isDesktopShell = env.hasShellMarker;
  const isAndroid = ua.includes('Android');
  const multiTouch = env.maxTouchPoints > 1;
  const isIOS =
    /iPad|iPhone|iPod/.test(ua) ||
    (env.platform === 'MacIntel' && multiTouch) ||
    // A touch-screen PC in the shell is not an iPad: Windows and Linux never report as iOS.
    (isDesktopShell && multiTouch && !isAndroid && !/Win|Linux/.test(env.platform));
  // Touch mode has its own rule: a touch-screen PC in the shell is not an iPad, yet it still
  // gets the compact sizes, wide splitters and touch thresholds.
  const isTouch = isIOS || isAndroid || (isDesktopShell && multiTouch);
  return {
    isDesktopShell,
    isWebBuild: env.channel === 'web',
    isAppStoreBuild: env.channel === 'appstore',
    isIOS,
    isAndroid,
    isTouch,
    isMac: env.platform.includes('Mac') && !isIOS,
    // A Windows touch-screen PC is still Windows (distribution, shortcut glyphs).
    isWindows: env.platform.includes('Win') && !isIOS && !isAndroid,
  };
}

export const DISTRIBUTION_IDS = ['mac_dmg', 'mac_appstore', 'win_exe', 'win_msstore', 'web', 'playstore', 'unknown'] as const;
export type DistributionId = (typeof DISTRIBUTION_IDS)[number];

export function distributionId(configured: string, channel: string, f: PlatformFlags): DistributionId {
  if (configured !== 'unknown' && (DISTRIBUTION_IDS as readonly string[]).includes(configured)) {
    return configured as DistributionId;
  }
  if (f.isAppStoreBuild) return 'mac_appstore';
  if (f.isWebBuild) return 'web';
  if (channel === 'playstore') return 'playstore';
  if (f.isMac) return 'mac_dmg';
  if (f.isWindows) return 'win_exe';
  return 'unknown';
}

export function shortcutModifier(f: PlatformFlags): { word: string; symbol: string } {
  return f.isMac || f.isIOS ? { word: 'Cmd', symbol: '⌘' } : { word: 'Ctrl', symbol: 'Ctrl' };
}

function currentEnv(): PlatformEnv {
  const nav = typeof navigator !== 'undefined' ? navigator : undefined;
  return {
    userAgent: nav?.userAgent ?? '',
    platform: nav?.platform ?? '',
    maxTouchPoints: nav?.maxTouchPoints ?? 0,
    hasShellMarker: typeof window !== 'undefined' && '__VEKO__' in window,
    channel: config.CHANNEL,
  };
}

export const flags: PlatformFlags = computeFlags(currentEnv());
export const DISTRIBUTION_ID: DistributionId = distributionId(config.DISTRIBUTION, config.CHANNEL, flags);
export const SHORTCUT_MODIFIER = shortcutModifier(flags);
