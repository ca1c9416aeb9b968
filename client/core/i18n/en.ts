// Texts of the start-up screens, connection banner, lazy placeholders and error boundary.
export const en = {
  'connecting.title': 'Connecting…',
  'connecting.offline': 'No internet connection. Check your network or VPN.',
  'connecting.unreachable': "Can't reach Veko's servers. Your link may be unstable, blocked, or filtered.",
  'connecting.retry': 'Try again',
  'banner.interrupted': 'Connection interrupted',
  'banner.restored': 'Connection restored',
  'boundary.title': 'Widget error',
  'boundary.retry': 'Retry',
  'lazy.column': 'Loading…',
  'guest.browsing': 'Browsing as guest',
  'guest.signUpHint': ' · Sign up free for full access',
  'guest.signUp': 'Sign Up',
  'guest.dismiss': 'Dismiss',
} as const;

export type TextKey = keyof typeof en;
