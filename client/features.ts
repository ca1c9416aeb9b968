// The signed-in features' registrations, gathered in one place; the entry imports them.
import './workspace/register';
import './assistant/register';
import './watchlists/register';
import './research/explorer/register';
import './research/notes/register';
import './workspace/workspaces/register';
import './account/onboarding/register';
