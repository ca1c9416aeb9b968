// The signed-in features' registrations, gathered so they can load apart from the entry
// (`core/boot/features.ts`); for now the entry imports them.
import './workspace/register';
import './assistant/register';
import './watchlists/register';
import './research/explorer/register';
import './research/notes/register';
import './workspace/workspaces/register';
import './account/onboarding/register';
