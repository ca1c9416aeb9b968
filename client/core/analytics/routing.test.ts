import { describe, expect, it, vi } from 'vitest';
import {
  attributionFields,
  createEventRouter,
  createIdentityTracker,
  createInstanceIdRegistration,
  instancePlatform,
  type InstanceIdDeps,
} from './routing';

describe('where each event goes', () => {
  const queued: string[] = [];
  const logged: string[] = [];
  const route = createEventRouter({
    queue: { track: (name) => void queued.push(name) },
    analytics: { logEvent: async (name) => void logged.push(name) },
  });

  it.each([
    ['app_open', true, true],
    ['auth_succeeded', true, true],
    ['guest_created', true, true],
    ['registration_completed', true, true],
    ['watchlist_asset_added', true, true],
    ['command_palette_executed', true, true],
    ['template_applied', true, true],
    ['auth_failed', true, false],
    ['watchlist_asset_removed', true, false],
    ['slash_command_executed', true, false],
    ['onboarding_template_picked', true, false],
    ['welcome_screen_shown', true, false],
    ['deep_link_attribution_token', true, false],
    ['screen_view', false, true],
    ['view_chart', false, true],
    ['first_query', false, true],
    ['use_ai_analysis', false, true],
    ['tour_step_advanced', false, true],
  ])('%s → queued %s, analytics service %s', (name, toQueue, toService) => {
    queued.length = 0;
    logged.length = 0;
    route(name, {});
    expect(queued).toEqual(toQueue ? [name] : []);
    expect(logged).toEqual(toService ? [name] : []);
  });
});

describe('attribution fields of onboarding events', () => {
  it.each([
    [
      'every field present',
      { gclid: 'g', msclkid: 'm', acquisitionSource: 'newsletter', acquisitionCampaign: 'spring', acquisitionMedium: 'email', other: 'x' },
      { gclid: 'g', msclkid: 'm', utm_source: 'newsletter', utm_campaign: 'spring', utm_medium: 'email' },
    ],
    ['only a source', { acquisitionSource: 'podcast' }, { utm_source: 'podcast' }],
    ['empty and non-text values', { gclid: '', acquisitionSource: 42 }, {}],
  ])('%s', (_label, summary, fields) => {
    expect(attributionFields(JSON.stringify(summary))).toEqual(fields);
  });

  it.each([null, '', 'not json', '"text"', 'null'])('unreadable summary %j adds nothing', (stored) => {
    expect(attributionFields(stored)).toEqual({});
  });
});

describe('platform named with the instance id', () => {
  const base = { isMac: false, isWindows: false, isIOS: false, isDesktopShell: false, platform: '' };
  it.each([
    ['a Mac', { ...base, isMac: true, platform: 'MacIntel' }, 'macos'],
    ['Windows', { ...base, isWindows: true, platform: 'Win32' }, 'windows'],
    ['iOS', { ...base, isIOS: true, platform: 'iPhone' }, 'ios'],
    ['this desktop shell on Linux', { ...base, isDesktopShell: true, platform: 'Linux x86_64' }, 'linux'],
    ['a browser on Linux', { ...base, platform: 'Linux x86_64' }, null],
  ] as const)('%s → %s', (_label, f, name) => {
    expect(instancePlatform(f)).toBe(name);
  });
});

describe('instance-id registration', () => {
  function rig(over: Partial<InstanceIdDeps> = {}) {
    const post = vi.fn<InstanceIdDeps['post']>(async () => ({ status: 200 }));
    const register = createInstanceIdRegistration({
      platform: 'linux',
      appInstanceId: async () => 'fid-1',
      accessToken: () => 'tok',
      post,
      ...over,
    });
    return { register, post };
  }

  it('posts the id with the platform and the token, once per run', async () => {
    const r = rig();
    await r.register();
    await r.register();
    expect(r.post.mock.calls).toEqual([[{ appInstanceId: 'fid-1', platform: 'linux' }, 'tok']]);
  });

  it('counts a refused answer as done', async () => {
    const post = vi.fn(async () => ({ status: 400 }));
    const r = rig({ post });
    await r.register();
    await r.register();
    expect(post).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['a network failure', { post: vi.fn().mockRejectedValueOnce(new TypeError('Failed to fetch')).mockResolvedValue({ status: 200 }) }, 2],
    ['no token yet', { accessToken: vi.fn().mockReturnValueOnce(null).mockReturnValue('tok') }, 1],
    ['no id yet', { appInstanceId: vi.fn().mockResolvedValueOnce(null).mockResolvedValue('fid-1') }, 1],
  ] as const)('tries again after %s', async (_label, over, posts) => {
    const r = rig(over as Partial<InstanceIdDeps>);
    await r.register();
    await r.register();
    await r.register();
    expect((over as { post?: ReturnType<typeof vi.fn> }).post ?? r.post).toHaveBeenCalledTimes(posts);
  });

  it('registers nothing on a platform without registration', async () => {
    const appInstanceId = vi.fn(async () => 'fid-1');
    const r = rig({ platform: null, appInstanceId });
    await r.register();
    expect(appInstanceId).not.toHaveBeenCalled();
    expect(r.post).not.toHaveBeenCalled();
  });
});

describe('analytics identity', () => {
  it('follows sign-in, guest and sign-out, once per change', () => {
    const calls: unknown[] = [];
    const apply = createIdentityTracker({
      setFirebaseUserId: async (id) => void calls.push(['id', id]),
      setSubscriptionTier: async (t) => void calls.push(['tier', t]),
      onSignedIn: () => calls.push('register'),
    });
    apply({ kind: 'none' });
    apply({ kind: 'guest' });
    apply({ kind: 'guest' });
    apply({ kind: 'user', id: 'u1' });
    apply({ kind: 'user', id: 'u1' });
    apply({ kind: 'none' });
    apply({ kind: 'user', id: 'u2' });
    expect(calls).toEqual([
      ['id', null],
      ['tier', 'guest'],
      ['id', 'u1'],
      ['tier', 'pro'],
      'register',
      ['id', null],
      ['id', 'u2'],
      ['tier', 'pro'],
      'register',
    ]);
  });
});
