#pragma once
// The configuration the core runs from: the profile's own configuration with
// the user's settings merged in, the added rules or the override script
// applied, written scrambled to "config.yaml".

#include <QString>
#include <qcoro/qcorotask.h>

#include "common/yaml_writer.h"
#include "models/clash_config.h"
#include "models/result.h"
#include "models/rule.h"

// Everything the merge reads, copied into the worker that runs it.
struct RealConfigInputs {
    ClashConfig patch;        // with its effective TUN part already in place
    yaml::Map profile;        // the profile's configuration as the core parsed it
    QString profileId;
    QList<Rule> addedRules;
    QString userAgent;
    bool appendSystemDns = false;
    bool overrideDns = false;
    QString profilesPath;
};

// The merge, step by step; pure, safe to run off the UI thread.
yaml::Map mergeRealConfig(RealConfigInputs inputs);

// profiles/providers/<profile id>/<kind>/<md5 of url>
QString providerFilePath(const QString &profilesPath, const QString &profileId, const QString &kind,
                         const QString &url);

// Moves "rule" to "rules" (only when "rule" is present).
void normalizeProfileRules(yaml::Map &profile);

// Runs `main(config)` of an override script on a copy of the configuration
// in a worker thread, with no host objects and a time limit; the result
// must be an object.
inline constexpr int kScriptTimeLimitMs = 5000;
// The arguments are copied before the first suspension.
QCoro::Task<Result<yaml::Map>> handleEvaluate(const QString &script, const yaml::Map &config,
                                              int timeLimitMs = kScriptTimeLimitMs);
// The synchronous core of handleEvaluate, for the worker (and tests).
Result<yaml::Map> evaluateScript(const QString &script, yaml::Map config, int timeLimitMs);

// YAML, scrambled, written whole; "" on success, else the error's text.
QString writeRealConfig(const QString &path, const yaml::Map &config);
// The same in a worker thread.
QCoro::Task<QString> writeRealConfigAsync(const QString &path, const yaml::Map &config);
