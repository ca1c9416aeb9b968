import { describe, expect, it } from 'vitest';
import { computeFlags, distributionId, shortcutModifier, type PlatformEnv } from './platform';

const env = (over: Partial<PlatformEnv>): PlatformEnv => ({
  userAgent: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)',
  platform: 'Win32',
  maxTouchPoints: 0,
  hasShellMarker: true,
  channel: '',
  ...over,
});

describe('platform flags and distribution id', () => {
  it.each<[string, Partial<PlatformEnv>, string, string, string]>([
    // name, environment, set flags, distribution, modifier
    ['Windows shell', {}, 'isDesktopShell isWindows', 'win_exe', 'Ctrl'],
    ['Windows touch screen in the shell', { maxTouchPoints: 10 }, 'isDesktopShell isTouch isWindows', 'win_exe', 'Ctrl'],
    ['Linux touch screen in the shell', { userAgent: 'X11; Linux x86_64', platform: 'Linux x86_64', maxTouchPoints: 10 }, 'isDesktopShell isTouch', 'unknown', 'Ctrl'],
    ['Windows touch screen in a plain browser', { maxTouchPoints: 10, hasShellMarker: false }, 'isWindows', 'win_exe', 'Ctrl'],
    ['Windows pen or single touch point in the shell', { maxTouchPoints: 1 }, 'isDesktopShell isWindows', 'win_exe', 'Ctrl'],
    ['touch iPad shell with a bare platform', { userAgent: 'AppleWebKit', platform: '', maxTouchPoints: 5 }, 'isDesktopShell isIOS isTouch', 'unknown', '⌘'],
    ['Mac browser', { userAgent: 'Macintosh', platform: 'MacIntel', hasShellMarker: false }, 'isMac', 'mac_dmg', '⌘'],
    ['iPad reporting MacIntel', { userAgent: 'Macintosh', platform: 'MacIntel', maxTouchPoints: 5, hasShellMarker: false }, 'isIOS isTouch', 'unknown', '⌘'],
    ['Android', { userAgent: 'Linux; Android 14', platform: 'Linux armv8l', maxTouchPoints: 5, hasShellMarker: false }, 'isAndroid isTouch', 'unknown', 'Ctrl'],
    ['web build', { channel: 'web', hasShellMarker: false }, 'isWebBuild isWindows', 'web', 'Ctrl'],
    ['app-store build', { channel: 'appstore', userAgent: 'Macintosh', platform: 'MacIntel' }, 'isDesktopShell isAppStoreBuild isMac', 'mac_appstore', '⌘'],
    ['Linux desktop', { userAgent: 'X11; Linux x86_64', platform: 'Linux x86_64' }, 'isDesktopShell', 'unknown', 'Ctrl'],
  ])('%s', (_n, over, set, dist, modifier) => {
    const f = computeFlags(env(over));
    const on = Object.entries(f)
      .filter(([, v]) => v)
      .map(([k]) => k)
      .sort();
    expect(on).toEqual(set.split(' ').sort());
    expect(distributionId('unknown', over.channel ?? '', f)).toBe(dist);
    expect(shortcutModifier(f).symbol).toBe(modifier);
  });

  it('keeps a configured distribution id unless it is unknown or not in the list', () => {
    const f = computeFlags(env({}));
    expect(distributionId('win_msstore', '', f)).toBe('win_msstore');
    expect(distributionId('bogus', '', f)).toBe('win_exe');
  });
});
