#pragma once

// The two fixed documents the consent row links to.
enum class LegalDocumentKind { terms, privacy };
