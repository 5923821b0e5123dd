-- Every project with the name of its type (empty when it has none).
SELECT p.ProjectCode, p.ProjectName,
       COALESCE(p.ProjectType, '') AS ProjectType,
       COALESCE(t.ProjectTypeName, '') AS ProjectTypeName,
       p.ProjectState,
       COALESCE(p.SuperCode, '') AS SuperCode,
       p.CodeLevel, p.EndFlag
FROM KF_Project p
LEFT JOIN KF_ProjectType t ON t.ProjectType = p.ProjectType
