#include "VantorCore/Text/CommandLineSecrets.hpp"

#include <gtest/gtest.h>

namespace commandLineSecretsTest {

TEST(CommandLineSecrets, HidesTheValuesOfSecretArguments) {
    struct Case {
        const char* line;
        const char* shown;
    };
    const Case cases[] = {
        // Options with the value apart, and their "=" forms; names in any case.
        {"deploy --token abc123 --region eu", "deploy --token *** --region eu"},
        {"deploy --token=abc123 --region=eu", "deploy --token=*** --region=eu"},
        {"tool --password   hunter2", "tool --password   ***"},
        {"tool --PASSWORD=hunter2", "tool --PASSWORD=***"},
        {"cli --api-key sk-live-1 --secret=s3 run", "cli --api-key *** --secret=*** run"},
        {"tool --password= next", "tool --password= next"},
        {"tool --token", "tool --token"},
        {"tool --tokens=3 --passwords x", "tool --tokens=3 --passwords x"},
        // -p<value> of MySQL and MariaDB clients only.
        {"mysql -uroot -pHunter2 shop", "mysql -uroot -p*** shop"},
        {"/usr/bin/mysqldump -h db -pS3cret --all", "/usr/bin/mysqldump -h db -p*** --all"},
        {"sudo mariadb -psecret", "sudo mariadb -p***"},
        {"mysql -p shop", "mysql -p shop"},
        {"mysql -P3306 -h db", "mysql -P3306 -h db"},
        {"psql -p5432 -h db", "psql -p5432 -h db"},
        {"tar -pxf a.tar", "tar -pxf a.tar"},
        // HTTP credentials.
        {"curl -H Authorization: Bearer eyJhbGci.x.y https://api.example.com",
         "curl -H Authorization: Bearer *** https://api.example.com"},
        {"curl -H \"Authorization: Basic dXNlcjpwYXNz\" -X GET", "curl -H \"Authorization: Basic *** -X GET"},
        {"curl --header authorization: token-xyz url", "curl --header authorization: *** url"},
        {"curl -HAuthorization:abc123 url", "curl -HAuthorization:*** url"},
        {"wget --header=Authorization:Bearer tok url", "wget --header=Authorization:Bearer *** url"},
        {"gh api -H Bearer abc", "gh api -H Bearer ***"},
        // Passwords inside URLs; a user alone stays.
        {"git clone https://bob:pa55@github.com/org/repo.git", "git clone https://bob:***@github.com/org/repo.git"},
        {"psql postgres://app:p@ss:w@db:5432/shop", "psql postgres://app:***@db:5432/shop"},
        {"pip --index-url=https://u:t@pypi.example/simple x", "pip --index-url=https://u:***@pypi.example/simple x"},
        {"ssh://git@host:22/x and http://host:8080/a@b", "ssh://git@host:22/x and http://host:8080/a@b"},
        {"redis-cli -u redis://:topsecret@cache:6379", "redis-cli -u redis://:***@cache:6379"},
        // Nothing to hide.
        {"", ""},
        {"make -j8 all", "make -j8 all"},
        {"  leading\tand trailing  ", "  leading\tand trailing  "},
        // Every ASCII blank parts arguments; the last "authorization:" of an argument is
        // the one read, colons before and after it anywhere.
        {"tool\v--token\fabc\r\nrun", "tool\v--token\f***\r\nrun"},
        {"curl -Hx:Authorization:y:z url", "curl -Hx:Authorization:*** url"},
        {"curl -Hauthorization:AUTHORIZATION:v url", "curl -Hauthorization:AUTHORIZATION:*** url"},
        {"a:uthorization: b:authorizatio: c", "a:uthorization: b:authorizatio: c"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text::withoutSecrets(c.line), c.shown) << c.line;
}

}  // namespace commandLineSecretsTest
