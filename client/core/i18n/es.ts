import type { TextKey } from './en';

export const es: Record<TextKey, string> = {
  'connecting.title': 'Conectando…',
  'connecting.offline': 'Sin conexión. Revisa la red o la VPN.',
  'connecting.unreachable':
    'No podemos contactar con los servidores de Veko. Puede haber un bloqueo de red o la VPN puede interferir.',
  'connecting.retry': 'Reintentar',
  'banner.interrupted': 'Conexión interrumpida',
  'banner.restored': 'Conexión restablecida',
  'boundary.title': 'Error del widget',
  'boundary.retry': 'Reintentar',
  'lazy.column': 'Cargando…',
  'guest.browsing': 'Navegando como invitado',
  'guest.signUpHint': ' · Regístrate gratis para tener acceso completo',
  'guest.signUp': 'Registrarse',
  'guest.dismiss': 'Descartar',
};
